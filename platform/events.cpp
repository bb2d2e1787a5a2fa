#include "platform/events.h"
#include <QCoreApplication>
#include <QElapsedTimer>

namespace {
QElapsedTimer& lastTurn() {
    static QElapsedTimer t;
    return t;
}
qint64 g_yieldIntervalMs = 25;
}  // namespace

void DoEvents() {
    QCoreApplication::processEvents();
    lastTurn().restart();
}

bool YieldThrottled() {
    QElapsedTimer& t = lastTurn();
    if (t.isValid() && t.elapsed() < g_yieldIntervalMs) return false;
    DoEvents();
    return true;
}

void SetYieldIntervalForTest(int ms) {
    g_yieldIntervalMs = ms;
}
