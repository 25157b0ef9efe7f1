#include "core/HeapTrimmer.h"

#include "support/TestSupport.h"
#include "support/fake/FakeMainQueue.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>

namespace
{
// A trim that counts its runs, notes its thread and how many ran at once, and can be held
// at its start until the test lets it go.
struct Trims {
    std::atomic<int> runs{0};
    std::atomic<int> running{0};
    std::atomic<int> mostAtOnce{0};
    std::atomic<QThread*> thread{nullptr};
    QSemaphore entered;
    QSemaphore open{1000};

    std::function<void()> trim()
    {
        return [this] {
            const int now = ++running;
            mostAtOnce = std::max(mostAtOnce.load(), now);
            thread = QThread::currentThread();
            entered.release();
            open.acquire();
            ++runs;
            --running;
        };
    }
};
} // namespace

TEST(HeapTrimmer, ABurstOfRequestsGivesOneTrimOffTheMainThreadAfterTheLast)
{
    FakeMainQueue queue;
    Trims trims;
    HeapTrimmer trimmer(queue, 250, trims.trim());
    // Nobody asked: nothing is timed.
    EXPECT_EQ(queue.pending(), 0);

    trimmer.request();
    queue.advance(200);
    trimmer.request();
    queue.advance(200);
    trimmer.request();
    queue.advance(249);
    EXPECT_EQ(trims.runs, 0);
    EXPECT_TRUE(trimmer.isWaiting());

    queue.advance(1);
    EXPECT_FALSE(trimmer.isWaiting());
    ASSERT_TRUE(waitUntil([&] { return !trimmer.isRunning(); }));
    EXPECT_EQ(trims.runs, 1);
    EXPECT_NE(trims.thread.load(), qApp->thread());
    // Done, and idle again: no timer is left behind.
    EXPECT_EQ(queue.pending(), 0);
    queue.advance(60'000);
    EXPECT_EQ(trims.runs, 1);
}

TEST(HeapTrimmer, RequestsWhileATrimRunsGiveOneMoreAfterItNeverOneBesideIt)
{
    FakeMainQueue queue;
    Trims trims;
    trims.open.acquire(1000);
    HeapTrimmer trimmer(queue, 250, trims.trim());
    trimmer.request();
    queue.advance(250);
    ASSERT_TRUE(trims.entered.tryAcquire(1, kSlowMs));

    // Two closes while it runs: nothing is due beside it.
    trimmer.request();
    trimmer.request();
    queue.advance(1000);
    EXPECT_FALSE(trimmer.isWaiting());
    EXPECT_TRUE(trimmer.isRunning());

    // Once it ends, one more is due, a delay later.
    trims.open.release(1000);
    ASSERT_TRUE(waitUntil([&] { return !trimmer.isRunning(); }));
    EXPECT_EQ(trims.runs, 1);
    EXPECT_TRUE(trimmer.isWaiting());
    queue.advance(250);
    ASSERT_TRUE(waitUntil([&] { return trims.runs == 2 && !trimmer.isRunning(); }));
    EXPECT_EQ(trims.mostAtOnce, 1);
    EXPECT_EQ(queue.pending(), 0);
    queue.advance(60'000);
    EXPECT_EQ(trims.runs, 2);
}
