#include "engine/find_replace.h"
#include "engine/worker_thread.h"
#include "platform/vb_error.h"
#include <QString>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>

namespace {

// A gate a job waits at until the test opens it, and the job's end, both shared with the job so
// that one still running after the test touches nothing that has gone.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    bool jobEnded = false;

    void Open() {
        std::lock_guard lock(mutex);
        open = true;
        changed.notify_all();
    }
    void WaitOpen() {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return open; });
    }
    void EndJob() {
        std::lock_guard lock(mutex);
        jobEnded = true;
        changed.notify_all();
    }
    bool WaitJobEnded(std::chrono::seconds limit) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, limit, [&] { return jobEnded; });
    }
};

TEST(WorkerThreadThreads, RunsEachJobAndPassesItsFailureOn) {
    WorkerThread worker;
    int waits = 0;
    auto keepWaiting = [&] { return ++waits > 0; };
    int value = 0;
    EXPECT_TRUE(worker.Run([&] { value = 42; }, keepWaiting));
    EXPECT_EQ(value, 42);
    EXPECT_THROW(worker.Run([] { throw VbError(VbErr::RegexResourceLimit, "limit"); }, keepWaiting), VbError);
    // A failure belongs to its job: the next one runs as usual on the same worker.
    EXPECT_TRUE(worker.Run([&] { value = 7; }, keepWaiting));
    EXPECT_EQ(value, 7);
}

// Giving up the wait returns at once while the job goes on; the next job does not wait for it.
TEST(WorkerThreadThreads, AGivenUpJobDoesNotHoldTheNextOne) {
    WorkerThread worker;
    const auto gate = std::make_shared<Gate>();
    int waits = 0;
    EXPECT_FALSE(worker.Run(
        [gate] {
            gate->WaitOpen();
            gate->EndJob();
        },
        [&] { return ++waits < 3; }));
    EXPECT_EQ(waits, 3);
    bool ran = false;
    EXPECT_TRUE(worker.Run([&] { ran = true; }, [] { return true; }));
    EXPECT_TRUE(ran);
    gate->Open();
    EXPECT_TRUE(gate->WaitJobEnded(std::chrono::seconds(30)));
}

// A job handed over while another is waited for (a second drawing requested while the first
// waits) gets a thread of its own; the first wait then gives up, its job left behind.
TEST(WorkerThreadThreads, ANestedJobTakesOverAndTheOuterWaitGivesUp) {
    WorkerThread worker;
    const auto gate = std::make_shared<Gate>();
    bool nested = false, innerRan = false, innerDone = false;
    const bool outerDone = worker.Run([gate] { gate->WaitOpen(); },
                                      [&] {
                                          if (!nested) {
                                              nested = true;
                                              innerDone = worker.Run([&] { innerRan = true; }, [] { return true; });
                                          }
                                          return true;  // the outer wait itself never gives up
                                      });
    EXPECT_FALSE(outerDone);
    EXPECT_TRUE(innerDone);
    EXPECT_TRUE(innerRan);
    gate->Open();
}

// The matching of an abandoned job gives up between two match attempts instead of running to
// the end of a text it would take minutes over.
TEST(WorkerThreadThreads, AnAbandonedJobsMatchingEndsSoon) {
    QString heavy;
    for (int i = 0; i < 5000; ++i) heavy += QString(22, u'a') + QStringLiteral("!ab\n");
    WorkerThread worker;
    const auto gate = std::make_shared<Gate>();
    const auto started = std::make_shared<std::atomic<bool>>(false);
    EXPECT_FALSE(worker.Run(
        [gate, started, heavy] {
            started->store(true);
            try {
                RegexReplace(heavy, QStringLiteral("x"), QStringLiteral("(a+)+b"), false);
            } catch (const VbError&) {}
            gate->EndJob();
        },
        [&] { return !started->load(); }));
    EXPECT_TRUE(gate->WaitJobEnded(std::chrono::seconds(30))) << "the abandoned matching ran on";
}

}  // namespace
