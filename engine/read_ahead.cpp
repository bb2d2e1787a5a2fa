#include "engine/read_ahead.h"
#include <algorithm>
#include <atomic>
#include <thread>

namespace {
std::atomic<int> g_workersForTest{-1};
}

int ReadAheadWorkerCount() {
    const int fixed = g_workersForTest.load();
    if (fixed >= 0) return fixed;
    const int cores = int(std::thread::hardware_concurrency());
    return std::clamp(cores - 1, 0, 16);
}

void SetReadAheadWorkersForTest(int n) {
    g_workersForTest.store(n < 0 ? -1 : n);
}
