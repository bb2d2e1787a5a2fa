#include "engine/read_ahead.h"
#include "platform/reg_exp.h"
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
constexpr int kSpins = 200;
constexpr qsizetype kKeptInSlot = qsizetype(1) << 20;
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
// The taker's usual path takes no lock: a result is published by its slot's index, and the
// counters are atomic. The mutex only guards going to sleep and waking up: workers sleep when
// they are far enough ahead and are woken in a batch once a quarter of the ring is free again,
// so a run does not pay a wake-up per file.
struct ReadAhead::State {
    struct Slot {
        std::atomic<int> ready{-1};  // the entry whose result the slot holds
        FileScan scan;
        qsizetype held = 0;  // scan.HeldBytes(), counted once by the worker
    };

    // The list's entries, shared with the caller's copy, never written here.
    QStringList names;
    QList<int32_t> dirIdx;
    QStringList dirs;
    ScanOptions options;
    int entries = 0;

    int ringSize = 0;
    std::unique_ptr<Slot[]> ring;  // entry k lives in ring[k % ringSize]
    std::atomic<int> nextToScan{0};
    std::atomic<int> taken{0};            // entries handed to the taker
    std::atomic<qsizetype> heldBytes{0};  // memory held by ready results
    std::atomic<bool> cancelled{false};
    qsizetype lastTakenHeld = 0;  // the taker's: what its last result held

    std::mutex mutex;
    std::condition_variable workWanted;  // room ahead, or cancelled
    std::condition_variable resultDone;
    std::atomic<int> sleepers{0};
    std::atomic<bool> takerWaiting{false};

    // Entry k may be claimed once the one kept in its slot before has been taken and the held
    // results leave room; the taker's next entry is always allowed, so that it never waits on
    // a limit.
    bool MayClaim(int k) const {
        const int t = taken.load();
        return k < t + ringSize && (heldBytes.load() < kHeldBytes || k == t);
    }

    // The next entry to scan, or -1 when there is none or the run is over.
    int Claim() {
        for (;;) {
            if (cancelled.load()) return -1;
            int k = nextToScan.load();
            if (k >= entries) return -1;
            if (MayClaim(k)) {
                if (nextToScan.compare_exchange_weak(k, k + 1)) return k;
                continue;
            }
            std::unique_lock lock(mutex);
            ++sleepers;
            workWanted.wait(lock, [&] {
                const int next = nextToScan.load();
                return cancelled.load() || next >= entries || MayClaim(next);
            });
            --sleepers;
        }
    }

    void Work(qsizetype keptBytes) {
        // A file in hand when the run is cancelled is abandoned: its matching gives up.
        RegExp::SetThreadAbandonFlag(&cancelled);
        TextBuffers buffers;
        buffers.keepLimit = keptBytes;
        for (int k; (k = Claim()) >= 0;) {
            Slot& slot = ring[size_t(k) % size_t(ringSize)];
            ScanFile(dirs.at(dirIdx.at(k)) + names.at(k), options, buffers, slot.scan);
            slot.held = slot.scan.HeldBytes();
            heldBytes += slot.held;
            slot.ready.store(k);
            if (takerWaiting.load() && k == taken.load()) {
                std::lock_guard lock(mutex);
                resultDone.notify_one();
            }
        }
    }

    // Wakes the sleeping workers when there is room for a batch, or whenever the taker waits.
    void WakeWorkers(bool always) {
        if (sleepers.load() == 0) return;
        const bool room = nextToScan.load() - taken.load() <= ringSize * 3 / 4 && heldBytes.load() < kHeldBytes / 2;
        if (!always && !room) return;
        std::lock_guard lock(mutex);
        workWanted.notify_all();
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
    s.ringSize = workers * kFilesPerWorker;
    s.ring = std::make_unique<State::Slot[]>(size_t(s.ringSize));
    // The text buffers the workers keep between files share the bound of the held results.
    const qsizetype kept = std::max<qsizetype>(qsizetype(1) << 20, kHeldBytes / workers);
    for (int w = 0; w < workers; ++w) std::thread([state = state_, kept] { state->Work(kept); }).detach();
}

ReadAhead::~ReadAhead() {
    state_->cancelled = true;
    std::lock_guard lock(state_->mutex);
    state_->workWanted.notify_all();
}

bool ReadAhead::Take(int index, FileScan& out, const std::function<bool()>& keepWaiting) {
    State& s = *state_;
    State::Slot& slot = s.ring[size_t(index) % size_t(s.ringSize)];
    // A result that is nearly done is waited for without sleeping: waking a thread costs more
    // than most files take.
    for (int spin = 0; spin < kSpins && slot.ready.load(std::memory_order_acquire) != index; ++spin)
        std::this_thread::yield();
    while (slot.ready.load() != index) {
        s.WakeWorkers(true);
        bool ready = false;
        {
            std::unique_lock lock(s.mutex);
            s.takerWaiting = true;
            ready = s.resultDone.wait_for(lock, kWaitSlice, [&] { return slot.ready.load() == index; });
            s.takerWaiting = false;
        }
        if (!ready && !keepWaiting()) return false;
    }
    s.heldBytes -= slot.held;
    // The taker's last result goes back into the slot, so that the worker that scans into it next
    // reuses or frees its memory on its own thread. A large one is let go here at once, so that no
    // slot holds much memory beyond the bound.
    std::swap(out, slot.scan);
    std::swap(s.lastTakenHeld, slot.held);
    if (slot.held > kKeptInSlot) {
        slot.scan.content = QString();
        slot.scan.patterns.clear();
    }
    slot.ready.store(-1);
    s.taken.store(index + 1);
    s.WakeWorkers(false);
    return true;
}
