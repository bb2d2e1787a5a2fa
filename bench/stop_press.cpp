/*
 * One clock, started just before the timer, times the press, the stopped box and the run's end.
 */
#include "bench/stop_press.h"
#include <QPushButton>
#include <QTimer>
#include <QWidget>

StopPress::StopPress(QWidget* window, int delayMs) : delayMs_(delayMs) {
    clock_.start();
    // The handler uses `this`, so this object must outlive the timer or the window.
    QTimer::singleShot(delayMs, window, [this, window] {
        auto* stop = window->findChild<QPushButton*>(QStringLiteral("StopBtn"));
        if (!stop || !stop->isVisible()) return;  // the run ended before the press
        // Taken before the click, whose handlers run at once.
        pressedMs_ = clock_.nsecsElapsed() / 1e6;
        stop->click();
    });
}

void StopPress::NoteStoppedBox() {
    if (pressedMs_ >= 0 && noticedMs_ < 0) noticedMs_ = clock_.nsecsElapsed() / 1e6;
}

QString StopPress::Figures() const {
    const double nowMs = clock_.nsecsElapsed() / 1e6;
    if (pressedMs_ < 0) return QStringLiteral("stop_pressed=0 run_ms=%1").arg(nowMs, 0, 'f', 1);
    // With a 500 ms delay, a press handled at 512 gives a wait of 12.
    return QStringLiteral("stop_pressed=1 stop_ms=%1 stop_wait_ms=%2 stop_noticed_ms=%3")
        .arg(nowMs - delayMs_, 0, 'f', 1)
        .arg(pressedMs_ - delayMs_, 0, 'f', 1)
        .arg(noticedMs_ - delayMs_, 0, 'f', 1);
}
