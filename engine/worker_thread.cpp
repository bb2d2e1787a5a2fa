#include "engine/worker_thread.h"
#include "platform/reg_exp.h"
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

namespace {
constexpr auto kWaitSlice = std::chrono::milliseconds(10);
}  // namespace

// Shared by the waiting thread and the worker; the worker keeps it alive until it ends.
struct WorkerThread::State {
    std::mutex mutex;
    std::condition_variable changed;
    std::function<void()> job;           // handed over, not yet started
    bool busy = false;                   // a job was handed over and is not done
    bool ended = false;                  // no further job comes: the worker ends when it is idle
    std::atomic<bool> abandoned{false};  // nobody waits for the job in hand: its matching gives up
    std::exception_ptr failure;

    void Work() {
        RegExp::SetThreadAbandonFlag(&abandoned);
        std::unique_lock lock(mutex);
        for (;;) {
            changed.wait(lock, [&] { return ended || job; });
            if (!job) return;
            std::function<void()> mine = std::move(job);
            job = nullptr;
            lock.unlock();
            std::exception_ptr failed;
            try {
                mine();
            } catch (...) {
                failed = std::current_exception();
            }
            mine = nullptr;  // what the job holds goes on this thread
            lock.lock();
            failure = failed;
            busy = false;
            changed.notify_all();
        }
    }

    void End() {
        std::lock_guard lock(mutex);
        ended = true;
        if (busy) abandoned = true;
        changed.notify_all();
    }
};

WorkerThread::~WorkerThread() {
    if (state_) state_->End();
}

bool WorkerThread::Run(std::function<void()> job, const std::function<bool()>& keepWaiting) {
    bool fresh = !state_;
    if (!fresh) {
        std::lock_guard lock(state_->mutex);
        fresh = state_->busy;  // still busy for a wait that has not come back yet: it keeps it
    }
    if (fresh) {
        if (state_) state_->End();
        state_ = std::make_shared<State>();
        std::thread([state = state_] { state->Work(); }).detach();
    }
    const std::shared_ptr<State> s = state_;
    std::unique_lock lock(s->mutex);
    s->job = std::move(job);
    s->busy = true;
    s->failure = nullptr;
    s->changed.notify_all();
    while (!s->changed.wait_for(lock, kWaitSlice, [&] { return !s->busy || s->abandoned; })) {
        lock.unlock();
        const bool wait = keepWaiting();
        lock.lock();
        if (!wait) {
            // Given up, also when the job has just ended: its result is not taken.
            lock.unlock();
            s->End();
            if (state_ == s) state_.reset();
            return false;
        }
    }
    if (s->abandoned) return false;  // a nested wait has taken the thread's place
    if (std::exception_ptr failed = std::exchange(s->failure, nullptr)) std::rethrow_exception(failed);
    return true;
}
