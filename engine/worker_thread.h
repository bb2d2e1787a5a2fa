#pragma once
#include <functional>
#include <memory>

// A thread that runs one job at a time for a thread that waits for it without blocking: the
// waiting thread hands a job over and is called back about every 10 ms until the job is done.
// When the callback says to stop waiting, the job is abandoned: it runs to its end on its thread,
// which then ends, so a job must own (or share) everything it touches. The next job gets a fresh
// thread, as does a job handed over while another one is still waited for (a nested wait).
class WorkerThread {
public:
    WorkerThread() = default;
    // Lets the thread end once its job, if any, returns; never waits for it.
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Runs `job` on the thread and waits for it, calling `keepWaiting` about every 10 ms while it
    // runs. True when it is done; a failure it threw is thrown again here. False when
    // `keepWaiting` returned false first.
    bool Run(std::function<void()> job, const std::function<bool()>& keepWaiting);

private:
    struct State;
    std::shared_ptr<State> state_;
};
