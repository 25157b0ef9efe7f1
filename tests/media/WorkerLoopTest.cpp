#include "media/WorkerLoop.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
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
    // itself after that step, running no further step and asking nothing more of the
    // owner's state. It still has work, so a loop that kept going would step again; its
    // end is seen when it lets go of the functions it was started with.
    struct Probe {
        std::mutex mutex;
        std::condition_variable changed;
        int steps = 0;
        int asksAfterDrop = 0;
        bool dropped = false;
        bool threadGone = false;
    };
    struct GoneSignal {
        std::shared_ptr<Probe> probe;
        ~GoneSignal()
        {
            if (!probe)
                return;
            std::lock_guard guard(probe->mutex);
            probe->threadGone = true;
            probe->changed.notify_all();
        }
    };
    auto probe = std::make_shared<Probe>();
    auto owned = std::make_unique<WorkerLoop>();
    WorkerLoop* loop = owned.get();
    auto gone = std::make_shared<GoneSignal>();
    gone->probe = probe;
    loop->start(
        [probe] {
            std::lock_guard guard(probe->mutex);
            probe->asksAfterDrop += probe->dropped ? 1 : 0;
            return true;
        },
        [probe, gone, &owned](std::unique_lock<std::mutex>& lock) {
            bool first = false;
            {
                std::lock_guard guard(probe->mutex);
                first = probe->steps++ == 0;
            }
            if (first) {
                lock.unlock();
                owned.reset();
                lock.lock();
                std::lock_guard guard(probe->mutex);
                probe->dropped = true;
            }
            return true;
        },
        WorkerLoop::OnStop::finishWork);
    gone.reset();
    std::unique_lock lock(probe->mutex);
    ASSERT_TRUE(
        probe->changed.wait_for(lock, std::chrono::seconds(10), [&] { return probe->threadGone; }));
    EXPECT_EQ(probe->steps, 1);
    EXPECT_EQ(probe->asksAfterDrop, 0);
}

TEST(WorkerLoop, DestroyingTheLoopStopsItAsStopDoes)
{
    // Dropped by its owner on another thread while a step is under way, the loop ends as
    // stop() would have ended it: the work queued behind that step is done first, or
    // left, as the owner asked.
    for (const auto onStop : {WorkerLoop::OnStop::finishWork, WorkerLoop::OnStop::leave}) {
        std::deque<int> queued{1, 2, 3};
        std::vector<int> done;
        std::atomic<bool> atGate = false;
        std::atomic<bool> gateOpen = false;
        auto loop = std::make_unique<WorkerLoop>();
        WorkerLoop* raw = loop.get();
        loop->start([&] { return !queued.empty(); },
            [&](std::unique_lock<std::mutex>& lock) {
                const int next = queued.front();
                queued.pop_front();
                lock.unlock();
                atGate = true;
                while (!gateOpen)
                    std::this_thread::yield();
                lock.lock();
                done.push_back(next);
                return true;
            },
            onStop);
        while (!atGate)
            std::this_thread::yield();
        // The gate opens once the dropping has begun, so the loop learns of it mid-step.
        std::thread opener([&] {
            while (!raw->stopping())
                std::this_thread::yield();
            gateOpen = true;
        });
        loop.reset();
        opener.join();
        const std::vector<int> expected = onStop == WorkerLoop::OnStop::finishWork
            ? std::vector<int>{1, 2, 3}
            : std::vector<int>{1};
        EXPECT_EQ(done, expected);
    }
}
