#pragma once
#include "platform/message_box.h"
#include "platform/ui_sink.h"
#include <QList>
#include <QPair>
#include <QMessageBox>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

class QComboBox;

// A window seam that shows its messages as the program does (MsgBox) and never asks to stop.
class MessageBoxSink : public UiSink {
public:
    void SetStatusText(const QString&) override {}
    void Yield() override {}
    MsgResult ShowMessage(const QString& text, MsgIcon icon, MsgButtons buttons, const QString& title) override {
        return MsgBox(text, icon, buttons, title);
    }
    bool StopRequested() const override { return false; }
};

// One message box that a test saw and answered.
struct SeenBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool yesNo = false;  // the box offered Yes and No
    QString shown;       // the text as the box's label shows it, markup rendered
};

// Answers every message box that opens while it lives, in order, with the queued buttons; with
// none queued, a box is answered OK (or No for a question). Records what it saw.
class BoxAnswerer : public QObject {
public:
    explicit BoxAnswerer(QList<QMessageBox::StandardButton> answers = {});
    ~BoxAnswerer() override;
    void Queue(QMessageBox::StandardButton answer) { answers_.append(answer); }

    QList<SeenBox> seen;
    QStringList Texts() const;
    // Called with each box as it is seen, before it is answered.
    std::function<void(const SeenBox&)> onBox;

private:
    void Poll();
    QList<QMessageBox::StandardButton> answers_;
    QTimer timer_;
};

// While it lives, nothing is launched: every document, address or program that would be opened is
// recorded instead, and reported as opened.
class ShellOpenRecorder {
public:
    ShellOpenRecorder();
    ~ShellOpenRecorder();
    QStringList opened;  // the path or address; for "open with", the file
};

// Process events for up to `ms` milliseconds, or until `done` holds.
template <class Pred>
bool WaitUntil(Pred done, int ms = 5000);

// Expects a control at its position and size in twips.
void ExpectPlace(const QWidget* control, double left, double top, double width, double height);

// A control's name, position and size in twips.
struct ControlPlace {
    const char* name;
    double left, top, width, height;
};
// Expects each named control of `window` at its place.
void ExpectPlaces(const QWidget* window, const QList<ControlPlace>& places);

// Expects a control's font family, size in points and weight.
void ExpectFont(const QWidget* control, const char* family, double points, bool bold);

// Expects Tab to move the focus from each control of `order` to the next, passing over every
// control that takes no focus by Tab or hands its focus to another.
void ExpectTabOrder(const QList<QWidget*>& order);

// Writes bytes to a file, creating its folders.
void WriteFile(const QString& path, const QByteArray& bytes);
QByteArray ReadFileBytes(const QString& path);

// Removes the files and empty folders named by raw bytes, in the order given, when it goes (also
// when a test fails): a temporary folder cannot remove names that are not valid UTF-8.
struct RemoveRawPaths {
    QList<QByteArray> paths;
    ~RemoveRawPaths();
};

// A path's status (of a link itself when `follow` is false); a failed stat fails the test.
struct stat StatOf(const QString& path, bool follow = true);
// A file's permission, set-id and sticky bits; 0 when there is no such file.
mode_t FileMode(const QString& path);

// Gives a control the focus as a click on it does, its window made active first.
void ClickToFocus(QWidget* control);
// Keys sent where a user's keys arrive: to QApplication::focusWidget().
void KeyAtFocus(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void TypeAtFocus(const QString& text);
// Selects all of the focused control's text and types `text` over it (an empty text: Delete).
void ReplaceTextAtFocus(const QString& text);

// The texts of a drop-down box's list, in order.
QStringList ComboItems(const QComboBox* box);

// Runs one test of this test program again as the user "nobody" (setpriv, else runuser), with the
// environment plus `extra` and Qt's offscreen platform. Root is refused by no permission, so a
// test of what another user may not do starts itself this way; the copy knows it is the one by a
// variable of `extra`. `skip` says why it could not run (not root, no such user, no tool).
struct OtherUserRun {
    QString skip;
    bool passed = false;
    QByteArray output;
};
OtherUserRun RunTestAsNobody(const QString& testName, const QList<QPair<QString, QString>>& extra);
// The user and group ids of "nobody"; false when there is no such user.
bool NobodyIds(uid_t& uid, gid_t& gid);

// A test over its own temporary folder; P names a path in it.
class TempFolderTest : public ::testing::Test {
protected:
    QString P(const QString& rel) const { return dir.path() + QLatin1Char('/') + rel; }
    QTemporaryDir dir;
};

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
template <class Pred>
bool WaitUntil(Pred done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}
