#include "tests/test_isolation.h"
#include "app/app_state.h"
#include "app/end_signals.h"
#include "app/loaded_forms.h"
#include "app/main_mod.h"
#include "app/program_folder.h"
#include "engine/extract_sink.h"
#include "platform/desktop_association.h"
#include "platform/events.h"
#include "platform/file_dialog.h"
#include "platform/progress_bar.h"
#include "platform/shell.h"
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QToolTip>
#include <QWidget>

namespace {

// Ends the innermost modal loop still open: a box that a timer of the test popped up, with nobody
// left to answer it. True when there was one.
bool CloseModalWindow() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) return false;
    if (auto* dialog = qobject_cast<QDialog*>(modal)) {
        dialog->reject();
    } else {
        modal->close();
    }
    return true;
}

void CloseModalWindows() {
    for (int guard = 0; guard < 100 && CloseModalWindow(); ++guard) QCoreApplication::processEvents();
}

// Destroys the program's windows without their close handlers, then every other window a test
// left: nothing of them, their timers or their queued calls, reaches the next test.
void DestroyWindows() {
    App().ShuttingDown = true;
    LoadedForms& forms = LoadedForms::Instance();
    for (int guard = 0; guard < 100 && forms.Count() > 0; ++guard) {
        QWidget* last = forms.At(forms.Count() - 1);
        if (!last) break;
        delete last;
    }
    QToolTip::hideText();
    // Deleting one window deletes the windows it owns: each is looked at only while it is alive.
    QList<QPointer<QWidget>> windows;
    for (QWidget* w : QApplication::topLevelWidgets()) windows.append(w);
    for (const QPointer<QWidget>& w : windows) {
        // Qt's own windows (tooltips, pop-ups) belong to a parent or to Qt; only those a test made.
        if (!w || w->parentWidget() || w->windowType() == Qt::ToolTip || w->windowType() == Qt::Popup) continue;
        delete w.data();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Lets what the test queued run out now, so that it cannot land in the next test. A box that it
// shows opens a modal loop inside this one: the closer's timer ends it from within.
void DrainEvents() {
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] { CloseModalWindow(); });
    closer.start(5);
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 20) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

}  // namespace

TestIsolation::TestIsolation(QStringList folders, QString programFolder)
    : SeamReset(std::move(folders)), programFolder_(std::move(programFolder)) {}

void TestIsolation::SetUpProcess(const QString& programFolder) {
    SetProgramFolder(programFolder);
    // Tests never ask the real desktop which programs it has; those about it answer themselves.
    SetAssociationLookupForTest([](const QString&) { return true; });
    // Nothing ends the test process: a test that wants to see the program end sets its own hook.
    SetEndProgramHook([] {});
}

void TestIsolation::OnTestEnd(const ::testing::TestInfo& info) {
    // Only tests listen to the list of windows here (the program's main() does): a listener left
    // connected would reach into a test that has ended, as soon as the windows below go.
    QObject::disconnect(&LoadedForms::Instance(), &LoadedForms::AllUnloaded, nullptr, nullptr);
    CloseModalWindows();
    DestroyWindows();
    DrainEvents();
    DestroyWindows();
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    QApplication::clipboard()->clear();
    RemoveEndSignals();  // the signals' default handling, and messages that wait for a user
    SetShellHookForTest({});
    SetDialogHookForTest({});
    SetExtractSinkProvider({});
    SetYieldIntervalForTest(-1);
    ResetLastPercent();
    SeamReset::OnTestEnd(info);
    EmptyFolder(programFolder_);
    ResetAppState();
    SetUpProcess(programFolder_);
}
