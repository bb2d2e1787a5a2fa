/*
 * Gives Qt's event queue a turn on request, timing turns with one shared timer.
 */
#include "platform/events.h"
#include <QCoreApplication>
#include <QElapsedTimer>

namespace {
QElapsedTimer& lastTurn() {
    static QElapsedTimer t;
    return t;
}
constexpr qint64 kYieldIntervalMs = 25;
qint64 g_yieldIntervalMs = kYieldIntervalMs;
}  // namespace

void DoEvents() {
    QCoreApplication::processEvents();
    // Restarted after processing, so time spent in event handlers does not count towards the
    // interval.
    lastTurn().restart();
}

bool YieldThrottled() {
    QElapsedTimer& t = lastTurn();
    // The timer is invalid before the first turn, so that turn is not held back.
    if (t.isValid() && t.elapsed() < g_yieldIntervalMs) return false;
    DoEvents();
    return true;
}

void SetYieldIntervalForTest(int ms) {
    g_yieldIntervalMs = ms < 0 ? kYieldIntervalMs : ms;
}
