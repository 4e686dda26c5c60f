/*
 * Tests the life cycle of CoreRadioWorkerThread: starting, stopping, restarting, a stop made by
 * the worker thread itself and destruction while running. A small subclass parks its loop on a
 * condition variable and counts entries, exits and signals under one mutex. The tests wait on that
 * same condition for a state to be reached, so no outcome depends on a sleep.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include "threading/CoreRadioWorkerThread.h"

// Named, so that in the unity build this file's helpers stay apart from those of the
// test program's other sources.
namespace worker_thread_test {

namespace {

using namespace std::chrono_literals;
constexpr auto kTimeout = 30s;

// A worker that waits on its own condition until it is stopped, like the engine's workers do.
class TestWorker : public CoreRadioWorkerThread {
public:
    TestWorker() : CoreRadioWorkerThread("TestWorker") {}
    // Stops here because the loop uses this class's mutex, condition and overrides, which are gone
    // by the time the base destructor runs.
    ~TestWorker() override { Stop(); }

    bool Start() { return StartWorkerThread(); }
    bool Stop() { return StopWorkerThread(); }

    void WorkerThreadLoop() override {
        std::unique_lock<std::mutex> lock(mutex);
        ++loopsEntered;
        threadIds.insert(std::this_thread::get_id());
        inLoop = true;
        changed.notify_all();
        // The running flag is tested with the mutex held, and SignalWorkerThread needs that mutex
        // to notify. A stop that clears the flag and then signals therefore cannot slip in between
        // this test and the wait.
        while (IsWorkerThreadRunning()) {
            if (stopFromInside) {
                // Stop can call SignalWorkerThread, which locks this same non-recursive mutex, so
                // holding it here would deadlock.
                lock.unlock();
                Stop();
                lock.lock();
                continue;
            }
            changed.wait(lock);
        }
        inLoop = false;
        ++loopsLeft;
        changed.notify_all();
    }

    void SignalWorkerThread() override {
        std::lock_guard<std::mutex> lock(mutex);
        ++signals;
        changed.notify_all();
    }

    bool WaitInLoop() {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, kTimeout, [this] { return inLoop; });
    }

    // The count is cumulative over restarts, because loopsLeft is never reset.
    bool WaitLeft(int count) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, kTimeout, [&] { return loopsLeft >= count; });
    }

    void AskToStopFromInside() {
        std::lock_guard<std::mutex> lock(mutex);
        stopFromInside = true;
        changed.notify_all();
    }

    bool HasThreadObject() const { return _thread != nullptr; }

    std::mutex mutex;
    std::condition_variable changed;
    bool inLoop = false;
    bool stopFromInside = false;
    int loopsEntered = 0;
    int loopsLeft = 0;
    int signals = 0;
    std::set<std::thread::id> threadIds;
};

TEST(WorkerThread, NameAndStopBeforeStartDoNothing) {
    TestWorker worker;
    EXPECT_EQ(worker.GetWorkerThreadName(), "TestWorker");
    EXPECT_FALSE(worker.IsWorkerThreadRunning());
    EXPECT_TRUE(worker.Stop());
    EXPECT_EQ(worker.signals, 0);
    EXPECT_FALSE(worker.HasThreadObject());
}

TEST(WorkerThread, StartRunsLoopOnItsOwnThreadAndStopSignalsAndJoins) {
    TestWorker worker;
    ASSERT_TRUE(worker.Start());
    EXPECT_TRUE(worker.IsWorkerThreadRunning());
    ASSERT_TRUE(worker.WaitInLoop());
    // A second start while running creates no second thread.
    EXPECT_TRUE(worker.Start());

    EXPECT_TRUE(worker.Stop());
    // Stop has joined: the loop has already returned, without waiting for anything more.
    {
        std::lock_guard<std::mutex> lock(worker.mutex);
        EXPECT_EQ(worker.loopsEntered, 1);
        EXPECT_EQ(worker.loopsLeft, 1);
        EXPECT_EQ(worker.signals, 1);
        EXPECT_EQ(worker.threadIds.count(std::this_thread::get_id()), 0u);
    }
    EXPECT_FALSE(worker.IsWorkerThreadRunning());
    EXPECT_FALSE(worker.HasThreadObject());
    // A second stop does nothing.
    EXPECT_TRUE(worker.Stop());
    EXPECT_EQ(worker.signals, 1);
}

TEST(WorkerThread, RestartRunsANewThread) {
    TestWorker worker;
    for (int round = 1; round <= 3; ++round) {
        ASSERT_TRUE(worker.Start());
        ASSERT_TRUE(worker.WaitInLoop());
        ASSERT_TRUE(worker.Stop());
        // Released at the end of each round, before the next start, whose loop needs the mutex to
        // enter. In round 2 both counters read 2.
        std::lock_guard<std::mutex> lock(worker.mutex);
        EXPECT_EQ(worker.loopsEntered, round);
        EXPECT_EQ(worker.loopsLeft, round);
    }
}

TEST(WorkerThread, StopFromTheWorkerItselfDoesNotDeadlockAndLaterStartWorks) {
    TestWorker worker;
    ASSERT_TRUE(worker.Start());
    ASSERT_TRUE(worker.WaitInLoop());
    worker.AskToStopFromInside();
    // The loop counts its exit only after it has seen the running flag false, so the check below
    // cannot come too early.
    ASSERT_TRUE(worker.WaitLeft(1));
    EXPECT_FALSE(worker.IsWorkerThreadRunning());
    {
        // Left set, this would make the next loop stop itself on its first pass.
        std::lock_guard<std::mutex> lock(worker.mutex);
        worker.stopFromInside = false;
    }
    // The leftover thread is joined by the next start.
    ASSERT_TRUE(worker.Start());
    ASSERT_TRUE(worker.WaitInLoop());
    ASSERT_TRUE(worker.Stop());
    // One exit from the stop inside the loop and one from the stop just above.
    EXPECT_EQ(worker.loopsLeft, 2);
}

TEST(WorkerThread, DestroyingARunningWorkerStopsIt) {
    auto worker = std::make_unique<TestWorker>();
    ASSERT_TRUE(worker->Start());
    ASSERT_TRUE(worker->WaitInLoop());
    worker.reset();  // must neither hang nor terminate
}

}  // namespace

}  // namespace worker_thread_test
