#include "media/WorkerLoop.h"

#include <condition_variable>
#include <deque>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace
{
// A queue of numbers worked off one by one; a step can be held at a gate so that the
// test knows what the thread is doing when it stops it.
struct Consumer {
    WorkerLoop loop;
    std::deque<int> queued;
    std::vector<int> done;
    bool gateOpen = true;
    bool atGate = false;

    void start(WorkerLoop::OnStop onStop)
    {
        loop.start([this] { return !queued.empty(); },
            [this](std::unique_lock<std::mutex>& lock) {
                const int next = queued.front();
                queued.pop_front();
                atGate = true;
                loop.report();
                lock.unlock();
                lock.lock();
                // The gate is waited for with the lock released, as slow work would be.
                while (!gateOpen) {
                    lock.unlock();
                    std::this_thread::yield();
                    lock.lock();
                }
                atGate = false;
                done.push_back(next);
                return next >= 0;
            },
            onStop);
    }
    void push(std::initializer_list<int> items)
    {
        std::lock_guard guard(loop.mutex());
        queued.insert(queued.end(), items);
        loop.wake();
    }
};
} // namespace

TEST(WorkerLoop, StopEitherFinishesTheQueuedWorkOrLeavesItBehind)
{
    for (const auto onStop : {WorkerLoop::OnStop::finishWork, WorkerLoop::OnStop::leave}) {
        Consumer c;
        {
            std::lock_guard guard(c.loop.mutex());
            c.gateOpen = false;
        }
        c.start(onStop);
        c.push({1, 2, 3});
        ASSERT_TRUE(c.loop.waitUntil([&] { return c.atGate; }, 10000));
        // Stopping while the first item is at the gate: the loop is told before it goes on.
        std::thread stopper([&] { c.loop.stop(); });
        while (!c.loop.stopping())
            std::this_thread::yield();
        {
            std::lock_guard guard(c.loop.mutex());
            c.gateOpen = true;
        }
        stopper.join();
        EXPECT_TRUE(c.loop.ended());
        const std::vector<int> expected = onStop == WorkerLoop::OnStop::finishWork
            ? std::vector<int>{1, 2, 3}
            : std::vector<int>{1};
        EXPECT_EQ(c.done, expected);
        // Nothing runs after stop() returned, and stopping again is harmless.
        c.push({4});
        c.loop.stop();
        EXPECT_EQ(c.done, expected);
    }
}

TEST(WorkerLoop, AFailedStepEndsTheLoopAndReleasesItsWaiters)
{
    Consumer c;
    c.start(WorkerLoop::OnStop::finishWork);
    c.push({5, -1, 6});
    // Waiting for work that will never be done returns once the thread has ended, long
    // before the timeout.
    const auto begun = std::chrono::steady_clock::now();
    EXPECT_FALSE(c.loop.waitUntil([&] { return c.done.size() == 3; }, 60000));
    EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(30));
    EXPECT_TRUE(c.loop.ended());
    std::lock_guard guard(c.loop.mutex());
    EXPECT_EQ(c.done, (std::vector<int>{5, -1}));
    EXPECT_EQ(c.queued, std::deque<int>{6});
}

TEST(WorkerLoop, AStepMayStopItsOwnLoopOrDropIt)
{
    // Stopped from its own step (a failure noticed by the work itself): the loop runs no
    // further step, and the owner's later stop() joins the thread.
    {
        WorkerLoop loop;
        int steps = 0;
        loop.start([&] { return steps == 0; },
            [&](std::unique_lock<std::mutex>& lock) {
                ++steps;
                lock.unlock();
                loop.stop();
                lock.lock();
                return true;
            },
            WorkerLoop::OnStop::finishWork);
        ASSERT_TRUE(loop.waitUntil([&] { return loop.ended(); }, 10000));
        loop.stop();
        EXPECT_EQ(steps, 1);
    }
    // Dropped from its own step (the owner let go of on the thread): the thread ends by
    // itself, with nothing left that would end the program when it goes.
    std::mutex doneMutex;
    std::condition_variable doneChanged;
    bool done = false;
    auto owned = std::make_unique<WorkerLoop>();
    WorkerLoop* loop = owned.get();
    loop->start([] { return true; },
        [&](std::unique_lock<std::mutex>& lock) {
            lock.unlock();
            owned.reset();
            lock.lock();
            std::lock_guard guard(doneMutex);
            done = true;
            doneChanged.notify_all();
            return true;
        },
        WorkerLoop::OnStop::finishWork);
    std::unique_lock lock(doneMutex);
    EXPECT_TRUE(doneChanged.wait_for(lock, std::chrono::seconds(10), [&] { return done; }));
}
