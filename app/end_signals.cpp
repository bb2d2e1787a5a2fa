#include "app/end_signals.h"
#include "app/app_state.h"
#include "app/main_mod.h"
#include "platform/message_box.h"
#include "ui/main/rep_form.h"
#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kEndSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr int kRetryMs = 10;

int g_pipe[2] = {-1, -1};
QSocketNotifier* g_notifier = nullptr;

void OnSignal(int) {
    const int saved = errno;
    const char byte = 1;
    (void)!::write(g_pipe[1], &byte, 1);
    errno = saved;
}

// Closes every open modal window with its cancelling answer ("No" for a question).
void CloseModalWindows() {
    for (int guard = 0; guard < 32; ++guard) {
        QWidget* w = QApplication::activeModalWidget();
        if (!w) return;
        if (auto* dialog = qobject_cast<QDialog*>(w)) dialog->reject();
        else w->close();
    }
}

// Closes the main window at once when no modal window is open. Otherwise the modal windows are
// closed, a run is told to stop, and the main window follows once their loops have ended, so that
// no window is unloaded under a dialog's loop. A running run stops as after Stop, and the window
// closes when it has ended (RepForm::closeEvent).
void CloseProgram() {
    if (QApplication::activeModalWidget()) {
        CloseModalWindows();
        App().StopRequested = true;
        QTimer::singleShot(kRetryMs, qApp, &CloseProgram);
        return;
    }
    if (RepForm* form = RepForm::Existing()) form->close();
    else CloseAllForms(false);
}

void OnPipeReadable() {
    char bytes[64];
    while (::read(g_pipe[0], bytes, sizeof bytes) > 0) {
    }
    SetMessagesUnattended(true);
    CloseProgram();
}

}  // namespace

void InstallEndSignals() {
    if (g_notifier) return;
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    g_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(g_notifier, &QSocketNotifier::activated, qApp, &OnPipeReadable);
    struct sigaction sa {};
    sa.sa_handler = &OnSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (const int sig : kEndSignals) ::sigaction(sig, &sa, nullptr);
}

void RemoveEndSignals() {
    for (const int sig : kEndSignals) ::signal(sig, SIG_DFL);
    delete g_notifier;
    g_notifier = nullptr;
    for (int& fd : g_pipe) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    SetMessagesUnattended(false);
}
