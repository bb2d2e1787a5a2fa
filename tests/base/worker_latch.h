#pragma once
#include <QString>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

// Holds the worker that reads a chosen file inside the read seam until released: its first read,
// or the one after `readsLetThrough` reads of it (a writing pass reads a file the counting pass
// has read before). The state is shared with the hook, so a worker still inside it when the test
// ends touches nothing that has gone.
class WorkerLatch {
public:
    explicit WorkerLatch(QString fileName, int readsLetThrough = 0) : state_(std::make_shared<State>()) {
        state_->fileName = fileName;
        state_->letThrough = readsLetThrough;
    }
    ~WorkerLatch() { Release(); }

    // The hook for SetReadFaultForTest: holds the reader of the file, fails nothing.
    std::function<int(const QString&)> Hook() const {
        return [state = state_](const QString& path) {
            if (!path.endsWith(state->fileName)) return 0;
            std::unique_lock lock(state->mutex);
            if (state->letThrough-- > 0) return 0;
            state->inside = true;
            state->changed.notify_all();
            state->changed.wait(lock, [&] { return state->released; });
            return 0;
        };
    }
    // A worker is held inside the seam now.
    bool Holding() const {
        std::lock_guard lock(state_->mutex);
        return state_->inside && !state_->released;
    }
    void Release() {
        std::lock_guard lock(state_->mutex);
        state_->released = true;
        state_->changed.notify_all();
    }

private:
    struct State {
        QString fileName;
        std::mutex mutex;
        std::condition_variable changed;
        int letThrough = 0;
        bool inside = false;
        bool released = false;
    };
    std::shared_ptr<State> state_;
};
