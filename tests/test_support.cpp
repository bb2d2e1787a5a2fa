#include "tests/test_support.h"
#include "platform/control_geometry.h"
#include <gtest/gtest.h>
#include "platform/shell.h"
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QWidget>
#include <unistd.h>

BoxAnswerer::BoxAnswerer(QList<QMessageBox::StandardButton> answers) : answers_(std::move(answers)) {
    connect(&timer_, &QTimer::timeout, this, &BoxAnswerer::Poll);
    timer_.start(2);
}

BoxAnswerer::~BoxAnswerer() {
    timer_.stop();
}

QStringList BoxAnswerer::Texts() const {
    QStringList t;
    for (const auto& s : seen) t << s.text;
    return t;
}

void BoxAnswerer::Poll() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible() || box->property("answered").toBool()) return;
    box->setProperty("answered", true);
    SeenBox s;
    s.title = box->windowTitle();
    s.text = box->text();
    s.icon = box->icon();
    s.yesNo = box->button(QMessageBox::Yes) != nullptr;
    seen.append(s);
    if (onBox) onBox(s);
    QMessageBox::StandardButton answer = s.yesNo ? QMessageBox::No : QMessageBox::Ok;
    if (!answers_.isEmpty()) answer = answers_.takeFirst();
    if (QAbstractButton* b = box->button(answer)) {
        b->click();
    } else {
        box->done(answer);
    }
}

void ExpectPlaces(const QWidget* window, const QList<ControlPlace>& places) {
    for (const ControlPlace& c : places) {
        auto* w = window->findChild<QWidget*>(QLatin1String(c.name));
        ASSERT_NE(w, nullptr) << c.name;
        EXPECT_EQ(TwipsLeft(w), c.left) << c.name;
        EXPECT_EQ(TwipsTop(w), c.top) << c.name;
        EXPECT_EQ(TwipsWidth(w), c.width) << c.name;
        EXPECT_EQ(TwipsHeight(w), c.height) << c.name;
    }
}

QList<QWidget*> FocusChain(QWidget* start, const QList<QWidget*>& among) {
    QList<QWidget*> chain;
    QWidget* w = start;
    do {
        if (among.contains(w) && !chain.contains(w)) chain << w;
        w = w->nextInFocusChain();
    } while (w && w != start);
    return chain;
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) qFatal("cannot write %s", qPrintable(path));
    f.write(bytes);
}

QByteArray ReadFileBytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

ShellOpenRecorder::ShellOpenRecorder() {
    SetShellHookForTest([this](const QString&, const QStringList& args) {
        opened << args.value(0);
        return true;
    });
}

ShellOpenRecorder::~ShellOpenRecorder() {
    SetShellHookForTest({});
}

RemoveRawPaths::~RemoveRawPaths() {
    for (const QByteArray& p : paths)
        if (::unlink(p.constData()) != 0) ::rmdir(p.constData());
}
