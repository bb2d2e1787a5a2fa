#include "engine/read_ahead.h"
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {
std::atomic<int> g_workersForTest{-1};
constexpr auto kWaitSlice = std::chrono::milliseconds(10);
}  // namespace

int ReadAheadWorkerCount() {
    const int fixed = g_workersForTest.load();
    if (fixed >= 0) return fixed;
    const int cores = int(std::thread::hardware_concurrency());
    return std::clamp(cores - 1, 0, 16);
}

void SetReadAheadWorkersForTest(int n) {
    g_workersForTest.store(n < 0 ? -1 : n);
}

// Shared by the taker and the workers; a worker that outlives its ReadAhead keeps it alive.
struct ReadAhead::State {
    struct Slot {
        int index = -1;  // the entry whose result the slot holds, when ready
        bool ready = false;
        FileScan scan;
    };

    // The list's entries, shared with the caller's copy, never written here.
    QStringList names;
    QList<int32_t> dirIdx;
    QStringList dirs;
    ScanOptions options;
    int entries = 0;

    std::mutex mutex;
    std::condition_variable workWanted;  // room for another entry, or cancelled
    std::condition_variable resultDone;
    std::vector<Slot> ring;  // entry k lives in ring[k % ring.size()]
    int nextToScan = 0;
    int taken = 0;             // entries handed to the taker
    qsizetype heldBytes = 0;   // memory held by ready results
    bool cancelled = false;

    // Entry k may be claimed once the one kept in its slot before has been taken and the held
    // results leave room; the taker's next entry is always allowed, so that it never waits on
    // a limit.
    bool MayClaim() const {
        return nextToScan < entries && nextToScan < taken + int(ring.size()) &&
               (heldBytes < kHeldBytes || nextToScan == taken);
    }

    void Work(qsizetype keptBytes) {
        TextBuffers buffers;
        buffers.keepLimit = keptBytes;
        for (;;) {
            int k = 0;
            {
                std::unique_lock lock(mutex);
                workWanted.wait(lock, [&] { return cancelled || nextToScan >= entries || MayClaim(); });
                if (cancelled || nextToScan >= entries) return;
                k = nextToScan++;
            }
            FileScan scan;
            ScanFile(dirs.at(dirIdx.at(k)) + names.at(k), options, buffers, scan);
            std::lock_guard lock(mutex);
            if (cancelled) return;
            Slot& slot = ring[size_t(k) % ring.size()];
            slot.index = k;
            slot.scan = std::move(scan);
            slot.ready = true;
            heldBytes += slot.scan.HeldBytes();
            resultDone.notify_all();
        }
    }
};

ReadAhead::ReadAhead(const FileList& list, const ScanOptions& options, int workers)
    : state_(std::make_shared<State>()) {
    State& s = *state_;
    s.names = list.Names;
    s.dirIdx = list.DirIdx;
    s.dirs = list.Dirs;
    s.options = options;
    s.entries = list.Names.value(0).isEmpty() ? 0 : int(list.Names.size());
    workers = std::max(workers, 1);
    s.ring.resize(size_t(workers) * kFilesPerWorker);
    // The text buffers the workers keep between files share the bound of the held results.
    const qsizetype kept = std::max<qsizetype>(qsizetype(1) << 20, kHeldBytes / workers);
    for (int w = 0; w < workers; ++w) std::thread([state = state_, kept] { state->Work(kept); }).detach();
}

ReadAhead::~ReadAhead() {
    std::lock_guard lock(state_->mutex);
    state_->cancelled = true;
    state_->workWanted.notify_all();
}

bool ReadAhead::Take(int index, FileScan& out, const std::function<bool()>& keepWaiting) {
    State& s = *state_;
    std::unique_lock lock(s.mutex);
    State::Slot& slot = s.ring[size_t(index) % s.ring.size()];
    while (!(slot.ready && slot.index == index)) {
        if (s.resultDone.wait_for(lock, kWaitSlice) == std::cv_status::no_timeout) continue;
        lock.unlock();
        const bool wait = keepWaiting();
        lock.lock();
        if (!wait) return false;
    }
    s.heldBytes -= slot.scan.HeldBytes();
    out = std::move(slot.scan);
    slot.scan = FileScan();
    slot.ready = false;
    s.taken = index + 1;
    s.workWanted.notify_all();
    return true;
}
