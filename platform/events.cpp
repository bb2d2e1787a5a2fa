#include "platform/events.h"
#include <QCoreApplication>
#include <QElapsedTimer>

namespace {
QElapsedTimer& lastTurn() {
    static QElapsedTimer t;
    return t;
}
constexpr qint64 kYieldIntervalMs = 25;
}  // namespace

void DoEvents() {
    QCoreApplication::processEvents();
    lastTurn().restart();
}

bool YieldThrottled() {
    QElapsedTimer& t = lastTurn();
    if (t.isValid() && t.elapsed() < kYieldIntervalMs) return false;
    DoEvents();
    return true;
}
