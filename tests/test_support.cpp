#include "tests/test_support.h"
#include "platform/shell.h"
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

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
    QMessageBox::StandardButton answer = s.yesNo ? QMessageBox::No : QMessageBox::Ok;
    if (!answers_.isEmpty()) answer = answers_.takeFirst();
    if (QAbstractButton* b = box->button(answer)) {
        b->click();
    } else {
        box->done(answer);
    }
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
