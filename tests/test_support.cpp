/*
 * Helps tests act on windows as a user would and check the result: it answers message boxes, sends
 * clicks and keys, compares geometry, fonts and Tab order, handles files, and reruns a test under
 * another user. BoxAnswerer works from a timer because a modal box holds up the test's own code
 * until something inside the box's event loop closes it. BoxAnswerer, ShellOpenRecorder and
 * RemoveRawPaths undo their work in destructors, so a test that returns early is still tidied up.
 * The key helpers act on whichever widget has the focus, so the focus must be set first, for
 * example with ClickToFocus.
 */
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
#include <QProcess>
#include <QStandardPaths>
#include <pwd.h>
#include <unistd.h>

// The timer also fires inside the nested event loop of a modal box, which is how Poll gets to run
// while the code that opened the box is still waiting.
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

// Handles at most one box per tick: it records the active box, calls onBox, then presses a button.
// Boxes that open one after another are met on later ticks.
void BoxAnswerer::Poll() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible() || box->property("answered").toBool()) return;
    // The mark is set before onBox runs: if that callback processes events, the timer can call
    // Poll again, and the same box must not be recorded or use up a second queued answer.
    box->setProperty("answered", true);
    SeenBox s;
    s.title = box->windowTitle();
    s.text = box->text();
    s.shown = s.text;
    // The label inside QMessageBox is found by the object name Qt gives it. For rich text the
    // markup is rendered to plain text, so "<b>Hi</b>" is recorded as "Hi" in shown, while text
    // keeps the tags.
    if (const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
        const bool rich = label->textFormat() == Qt::RichText ||
                          (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
        s.shown = rich ? QTextDocumentFragment::fromHtml(label->text()).toPlainText() : label->text();
    }
    s.icon = box->icon();
    s.yesNo = box->button(QMessageBox::Yes) != nullptr;
    seen.append(s);
    if (onBox) onBox(s);
    // A queued answer replaces this default and is used up even when the box has no such button.
    QMessageBox::StandardButton answer = s.yesNo ? QMessageBox::No : QMessageBox::Ok;
    if (!answers_.isEmpty()) answer = answers_.takeFirst();
    if (QAbstractButton* b = box->button(answer)) {
        b->click();
    } else {
        // Without a matching button there is nothing to click, so the box is closed with the
        // answer as its result code; otherwise its event loop would keep the test waiting.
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
        // A missing control ends this function, so the places after it in the list go unchecked.
        ASSERT_NE(w, nullptr);
        ExpectPlace(w, c.left, c.top, c.width, c.height);
    }
}

void ExpectFont(const QWidget* control, const char* family, double points, bool bold) {
    EXPECT_EQ(control->font().family(), QLatin1String(family));
    EXPECT_DOUBLE_EQ(control->font().pointSizeF(), points);
    EXPECT_EQ(control->font().bold(), bold);
}

// Checks neighbouring pairs only: for A, B, C it checks A to B and B to C, not the way back from C
// to A. A list of fewer than two controls checks nothing.
void ExpectTabOrder(const QList<QWidget*>& order) {
    for (int i = 0; i + 1 < order.size(); ++i) {
        QWidget* next = order[i]->nextInFocusChain();
        // The focus chain is a ring, so coming back to the starting control ends the search when
        // no other control qualifies.
        while (next != order[i] && (!(next->focusPolicy() & Qt::TabFocus) || next->focusProxy()))
            next = next->nextInFocusChain();
        EXPECT_EQ(next, order[i + 1]) << order[i]->objectName().toStdString() << " -> "
                                      << next->objectName().toStdString();
    }
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // qFatal ends the whole test process, since a test without its input file could not give a
    // meaningful result.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) qFatal("cannot write %s", qPrintable(path));
    f.write(bytes);
}

QByteArray ReadFileBytes(const QString& path) {
    QFile f(path);
    // An unreadable file and an empty one give the same result, so a test that must tell them
    // apart has to check existence itself.
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

struct stat StatOf(const QString& path, bool follow) {
    struct stat st {};
    const QByteArray p = QFile::encodeName(path);
    // The failure is recorded but the function goes on, so the caller then gets a zeroed
    // structure.
    EXPECT_EQ(follow ? ::stat(p, &st) : ::lstat(p, &st), 0) << p.constData();
    return st;
}

mode_t FileMode(const QString& path) {
    struct stat st {};
    // The mask drops the file type bits: 0100644 becomes 0644. Links are followed, and a file
    // whose mode is 0000 gives the same result as a failed stat.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

QStringList ComboItems(const QComboBox* box) {
    QStringList texts;
    for (int i = 0; i < box->count(); ++i) texts << box->itemText(i);
    return texts;
}

ShellOpenRecorder::ShellOpenRecorder() {
    // The hook holds a pointer to this object, so the destructor has to replace it before the
    // object goes. value(0) gives a null string rather than failing when there are no arguments.
    SetShellHookForTest([this](const QString&, const QStringList& args) {
        opened << args.value(0);
        return true;
    });
}

ShellOpenRecorder::~ShellOpenRecorder() {
    // An empty hook is set, not the one that was there before, so the lifetimes of two recorders
    // must not overlap.
    SetShellHookForTest({});
}

RemoveRawPaths::~RemoveRawPaths() {
    // unlink fails on a folder, and rmdir then removes it only if it is empty, so a folder must be
    // listed after its contents.
    for (const QByteArray& p : paths)
        if (::unlink(p.constData()) != 0) ::rmdir(p.constData());
}

bool NobodyIds(uid_t& uid, gid_t& gid) {
    const passwd* nobody = getpwnam("nobody");
    if (!nobody) return false;
    // getpwnam returns storage that a later call may overwrite, so the ids are copied out at once.
    // When the user is not found, both outputs are left untouched.
    uid = nobody->pw_uid;
    gid = nobody->pw_gid;
    return true;
}

OtherUserRun RunTestAsNobody(const QString& testName, const QList<QPair<QString, QString>>& extra) {
    OtherUserRun run;
    uid_t uid;
    gid_t gid;
    if (geteuid() != 0) {
        run.skip = QStringLiteral("needs root to run as another user");
        return run;
    }
    if (!NobodyIds(uid, gid)) {
        run.skip = QStringLiteral("no user \"nobody\" on this system");
        return run;
    }
    const QString program = QCoreApplication::applicationFilePath();
    const QString filter = QStringLiteral("--gtest_filter=") + testName;
    QStringList command;
    // The numeric ids go with --clear-groups because root's supplementary groups would otherwise
    // stay with the child and could still grant it access.
    if (const QString setpriv = QStandardPaths::findExecutable("setpriv"); !setpriv.isEmpty())
        command = {
            setpriv, QString("--reuid=%1").arg(uid), QString("--regid=%1").arg(gid), "--clear-groups", program, filter};
    else if (const QString runuser = QStandardPaths::findExecutable("runuser"); !runuser.isEmpty())
        command = {runuser, "-u", "nobody", "--", program, filter};
    if (command.isEmpty()) {
        run.skip = QStringLiteral("neither setpriv nor runuser is installed");
        return run;
    }
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, value] : extra) env.insert(name, value);
    // Inserted after extra, so the offscreen platform wins even if extra names another one.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(command.first(), command.mid(1));
    const bool finished = child.waitForFinished(120000);
    run.output = child.readAll();
    // The exit code alone is not enough: googletest also returns 0 when the filter matches no test
    // or the test is skipped, and then reports 0 tests passed. A child still running after 120000
    // ms counts as failed.
    run.passed = finished && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0 &&
                 run.output.contains("[  PASSED  ] 1 test");
    return run;
}

void ClickToFocus(QWidget* control) {
    QWidget* window = control->window();
    window->activateWindow();
    // Activation is reported by later events, so the click waits for it.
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
    // Typing an empty text would send no key and leave the selected text in place.
    if (text.isEmpty()) KeyAtFocus(Qt::Key_Delete);
    else TypeAtFocus(text);  // the first key replaces the selection
}
