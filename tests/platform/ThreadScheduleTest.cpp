#include "platform/ThreadSchedule.h"

#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <thread>

// Each test changes the scheduling of a thread of its own, never of the test's main thread.

TEST(ThreadSchedule, ThreadsStartedInABatchScopeStayBatchWorkWhileTheirStarterGetsItsWayBack)
{
    std::thread([] {
        const int self = currentThreadId();
        EXPECT_FALSE(isBatchThread(self));
        std::promise<int> started;
        std::promise<void> release;
        std::thread child;
        {
            BatchThreadScope batch;
            EXPECT_TRUE(isBatchThread(self));
            child = std::thread([&] {
                started.set_value(currentThreadId());
                release.get_future().wait();
            });
        }
        const int childId = started.get_future().get();
        EXPECT_FALSE(isBatchThread(self));
        EXPECT_TRUE(isBatchThread(childId));
        release.set_value();
        child.join();
    }).join();
}

TEST(ThreadSchedule, ShortTurnsAreForTheCallingThreadAndThoseItStartsAfterwards)
{
    const int64_t mainTurn = turnLength();
    std::thread([] {
        const int64_t before = turnLength();
        ASSERT_TRUE(setShortTurns(1000000));
        if (before == 0 && turnLength() == 0)
            GTEST_SKIP() << "this kernel tells no length of turns";
        EXPECT_EQ(turnLength(), 1000000);
        EXPECT_NE(before, 1000000);
        std::thread([] { EXPECT_EQ(turnLength(), 1000000); }).join();
        EXPECT_EQ(turnLength(), 1000000);
    }).join();
    EXPECT_EQ(turnLength(), mainTurn);
}

TEST(ThreadSchedule, ARaisedPriorityIsTakenByThreadsStartedAfterwardsAndGivenBackByItsThreadAlone)
{
    const int mainLevel = threadNiceLevel();
    std::thread([mainLevel] {
        const int before = threadNiceLevel();
        const std::optional<int> prior = raiseThreadPriority(before - 5);
        if (!prior)
            GTEST_SKIP() << "this system lets the process raise no thread";
        EXPECT_EQ(*prior, before);
        EXPECT_EQ(threadNiceLevel(), before - 5);
        EXPECT_EQ(threadNiceLevel(0), threadNiceLevel(currentThreadId()));
        EXPECT_EQ(mainLevel, before);
        // Asking for less than the thread has leaves it where it is.
        EXPECT_EQ(raiseThreadPriority(before - 2), before - 5);
        EXPECT_EQ(threadNiceLevel(), before - 5);

        std::promise<int> started;
        std::promise<void> release;
        std::thread child([&] {
            started.set_value(currentThreadId());
            release.get_future().wait();
        });
        const int childId = started.get_future().get();
        EXPECT_EQ(threadNiceLevel(childId), before - 5);
        restoreThreadNiceLevel(*prior);
        EXPECT_EQ(threadNiceLevel(), before);
        EXPECT_EQ(threadNiceLevel(childId), before - 5);
        release.set_value();
        child.join();
    }).join();
    EXPECT_EQ(threadNiceLevel(), mainLevel);
}

TEST(ThreadSchedule, ThreadTimesCountTheThreadsOwnWorkOnly)
{
    const ThreadTimes before = currentThreadTimes();
    // Another thread's work is not this one's.
    std::thread([] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(60);
        while (std::chrono::steady_clock::now() < until) { }
    }).join();
    const ThreadTimes between = currentThreadTimes();
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(60);
    while (std::chrono::steady_clock::now() < until) { }
    const ThreadTimes after = currentThreadTimes();
    EXPECT_LT(between.runningNs - before.runningNs, 30000000);
    // At most 60 ms of the spin may have been spent waiting for a processor.
    EXPECT_GE(after.runningNs - between.runningNs + after.waitingNs - between.waitingNs, 55000000);
    EXPECT_GT(after.runningNs - between.runningNs, 0);
}
