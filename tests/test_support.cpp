#include "tests/test_support.h"
#include "platform/control_geometry.h"
#include <gtest/gtest.h>
#include "platform/shell.h"
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTextDocumentFragment>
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
    s.shown = s.text;
    if (const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
        const bool rich = label->textFormat() == Qt::RichText ||
                          (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
        s.shown = rich ? QTextDocumentFragment::fromHtml(label->text()).toPlainText() : label->text();
    }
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

void ExpectPlace(const QWidget* control, double left, double top, double width, double height) {
    EXPECT_EQ(TwipsLeft(control), left);
    EXPECT_EQ(TwipsTop(control), top);
    EXPECT_EQ(TwipsWidth(control), width);
    EXPECT_EQ(TwipsHeight(control), height);
}

void ExpectPlaces(const QWidget* window, const QList<ControlPlace>& places) {
    for (const ControlPlace& c : places) {
        SCOPED_TRACE(c.name);
        auto* w = window->findChild<QWidget*>(QLatin1String(c.name));
        ASSERT_NE(w, nullptr);
        ExpectPlace(w, c.left, c.top, c.width, c.height);
    }
}

void ExpectFont(const QWidget* control, const char* family, double points, bool bold) {
    EXPECT_EQ(control->font().family(), QLatin1String(family));
    EXPECT_DOUBLE_EQ(control->font().pointSizeF(), points);
    EXPECT_EQ(control->font().bold(), bold);
}

void ExpectTabOrder(const QList<QWidget*>& order) {
    for (int i = 0; i + 1 < order.size(); ++i) {
        QWidget* next = order[i]->nextInFocusChain();
        while (next != order[i] && (!(next->focusPolicy() & Qt::TabFocus) || next->focusProxy()))
            next = next->nextInFocusChain();
        EXPECT_EQ(next, order[i + 1]) << order[i]->objectName().toStdString() << " -> "
                                      << next->objectName().toStdString();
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

struct stat StatOf(const QString& path, bool follow) {
    struct stat st {};
    const QByteArray p = QFile::encodeName(path);
    EXPECT_EQ(follow ? ::stat(p, &st) : ::lstat(p, &st), 0) << p.constData();
    return st;
}

mode_t FileMode(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

QStringList ComboItems(const QComboBox* box) {
    QStringList texts;
    for (int i = 0; i < box->count(); ++i) texts << box->itemText(i);
    return texts;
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

void ClickToFocus(QWidget* control) {
    QWidget* window = control->window();
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window)) << window->objectName().toStdString();
    // An editable combo box is clicked in its text field, which hands the focus on to the box.
    QWidget* target = control;
    if (auto* combo = qobject_cast<QComboBox*>(control); combo && combo->lineEdit()) target = combo->lineEdit();
    QTest::mouseClick(target, Qt::LeftButton);
}

void KeyAtFocus(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr) << "no control has the focus";
    QTest::keyClick(focus, key, modifiers);
}

void TypeAtFocus(const QString& text) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr) << "no control has the focus";
    QTest::keyClicks(focus, text);
}

void ReplaceTextAtFocus(const QString& text) {
    KeyAtFocus(Qt::Key_A, Qt::ControlModifier);
    if (text.isEmpty()) KeyAtFocus(Qt::Key_Delete);
    else TypeAtFocus(text);  // the first key replaces the selection
}
