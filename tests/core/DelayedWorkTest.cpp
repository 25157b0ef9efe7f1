#include "core/DelayedWork.h"

#include "support/TestSupport.h"
#include "support/fake/FakeMainQueue.h"

#include <QObject>
#include <gtest/gtest.h>
#include <memory>

TEST(DelayedWork, RunsOnceWhenDueAndANewerStartReplacesTheOlder)
{
    FakeMainQueue queue;
    QObject context;
    DelayedWork work(queue, &context);
    QStringList ran;

    work.start(100, [&] { ran.append("first"); });
    EXPECT_TRUE(work.isActive());
    queue.advance(60);
    // Restarted 60 ms in: due 100 ms from now, and the first never runs.
    work.start(100, [&] { ran.append("second"); });
    queue.advance(99);
    EXPECT_TRUE(ran.isEmpty());
    EXPECT_TRUE(work.isActive());
    queue.advance(1);
    EXPECT_EQ(ran, QStringList{"second"});
    EXPECT_FALSE(work.isActive());
    queue.advance(1000);
    EXPECT_EQ(ran, QStringList{"second"});

    // Work that starts itself again is active while it runs and afterwards.
    std::function<void()> beat = [&] {
        ran.append("beat");
        work.start(50, beat);
    };
    work.start(50, beat);
    queue.advance(150);
    EXPECT_EQ(ran.count("beat"), 3);
    EXPECT_TRUE(work.isActive());
    work.stop();
    queue.advance(150);
    EXPECT_EQ(ran.count("beat"), 3);
    EXPECT_EQ(queue.pending(), 0);
}

TEST(DelayedWork, NothingRunsAfterStopDestructionOrTheContextIsGone)
{
    FakeMainQueue queue;
    int runs = 0;
    {
        QObject context;
        DelayedWork stopped(queue, &context);
        stopped.start(10, [&] { ++runs; });
        stopped.stop();
        EXPECT_FALSE(stopped.isActive());

        DelayedWork destroyed(queue, &context);
        destroyed.start(10, [&] { ++runs; });
    }
    auto context = std::make_unique<QObject>();
    DelayedWork orphaned(queue, context.get());
    orphaned.start(10, [&] { ++runs; });
    context.reset();
    queue.advance(100);
    EXPECT_EQ(runs, 0);
    // A start without its context schedules nothing.
    orphaned.start(10, [&] { ++runs; });
    EXPECT_FALSE(orphaned.isActive());
    queue.advance(100);
    EXPECT_EQ(runs, 0);
}

TEST(MainQueue, RepeatingWorkBeatsUntilCancelledOrItsContextIsGone)
{
    // The event loop's own queue, on the real clock: a few beats of 10 ms.
    const std::unique_ptr<MainQueue> owned = MainQueue::create();
    MainQueue& queue = *owned;
    QObject context;
    int cancelledBeats = 0;
    WorkItem cancelled = queue.every(10, &context, [&] { ++cancelledBeats; });
    auto owner = std::make_unique<QObject>();
    int orphanedBeats = 0;
    queue.every(10, owner.get(), [&] { ++orphanedBeats; });
    ASSERT_TRUE(waitUntil([&] { return cancelledBeats >= 3 && orphanedBeats >= 3; }, 5000));

    cancelled.cancel();
    owner.reset();
    const int before = cancelledBeats + orphanedBeats;
    int witness = 0;
    queue.every(10, &context, [&] { ++witness; });
    ASSERT_TRUE(waitUntil([&] { return witness >= 5; }, 5000));
    EXPECT_EQ(cancelledBeats + orphanedBeats, before);
}
