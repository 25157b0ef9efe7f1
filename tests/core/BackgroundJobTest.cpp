#include "core/BackgroundJob.h"

#include "core/OwnThread.h"
#include "support/BeforeHandOver.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <gtest/gtest.h>

namespace
{

// Lets a test hold the work at a point of its choosing.
struct Gate {
    QSemaphore entered;
    QSemaphore open;
    void pass()
    {
        entered.release();
        open.acquire();
    }
};

} // namespace

TEST(BackgroundJob, RunsOffTheMainThreadAndDeliversOnIt)
{
    QObject receiver;
    QThread* workThread = nullptr;
    QThread* doneThread = nullptr;
    std::optional<int> result;
    BackgroundJob<int>::run(
        &receiver,
        [&](JobControl&) {
            workThread = QThread::currentThread();
            return 42;
        },
        [&](int value) {
            doneThread = QThread::currentThread();
            result = value;
        });
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(*result, 42);
    EXPECT_NE(workThread, qApp->thread());
    EXPECT_EQ(doneThread, qApp->thread());
}

TEST(BackgroundJob, NothingReachesACancelledJobOrAGoneReceiver)
{
    // Cancelled while running: the work sees it and the result is dropped.
    {
        QObject receiver;
        Gate gate;
        std::atomic<bool> sawCancel{false};
        bool delivered = false;
        auto job = BackgroundJob<int>::run(
            &receiver,
            [&](JobControl& control) {
                gate.pass();
                sawCancel = control.isCancelled();
                return 1;
            },
            [&](int) { delivered = true; });
        gate.entered.acquire();
        job.cancel();
        gate.open.release();
        ASSERT_TRUE(waitUntil([&] { return job.isFinished(); }));
        QCoreApplication::processEvents();
        EXPECT_TRUE(sawCancel);
        EXPECT_FALSE(delivered);
    }
    // The receiver is destroyed while the work runs.
    {
        auto* receiver = new QObject;
        Gate gate;
        bool delivered = false;
        auto job = BackgroundJob<QString>::run(
            receiver,
            [&](JobControl&) {
                gate.pass();
                return QStringLiteral("late");
            },
            [&](QString) { delivered = true; });
        gate.entered.acquire();
        delete receiver;
        gate.open.release();
        ASSERT_TRUE(waitUntil([&] { return job.isFinished(); }));
        QCoreApplication::processEvents();
        EXPECT_FALSE(delivered);
    }
    // The result is already queued when the receiver goes.
    {
        auto* receiver = new QObject;
        bool delivered = false;
        BeforeHandOver removal([&] { delete std::exchange(receiver, nullptr); });
        auto job = BackgroundJob<int>::run(
            receiver, [](JobControl&) { return 3; }, [&](int) { delivered = true; });
        ASSERT_TRUE(waitUntil([&] { return job.isSettled(); }, 10000));
        EXPECT_EQ(receiver, nullptr);
        EXPECT_FALSE(delivered);
    }
}

TEST(BackgroundJob, ProgressArrivesOnTheMainThreadBeforeTheResultAndNeverAfter)
{
    QObject receiver;
    Gate gate;
    std::vector<double> seen;
    bool wrongThread = false;
    std::optional<int> result;
    std::vector<double> seenBeforeResult;
    BackgroundJob<int>::run(
        &receiver,
        [&](JobControl& control) {
            control.setProgress(0.25);
            gate.pass();
            for (int i = 1; i <= 100; ++i)
                control.setProgress(i / 100.0);
            return 7;
        },
        [&](int value) {
            result = value;
            seenBeforeResult = seen;
        },
        [&](double fraction) {
            wrongThread = wrongThread || QThread::currentThread() != qApp->thread();
            seen.push_back(fraction);
        });
    gate.entered.acquire();
    ASSERT_TRUE(waitUntil([&] { return !seen.empty(); }));
    EXPECT_EQ(seen.front(), 0.25);
    gate.open.release();
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(wrongThread);
    // A hundred quick reports are merged, and the last one seen is the newest.
    EXPECT_LE(seen.size(), 101u);
    EXPECT_EQ(seen.back(), 1.0);
    EXPECT_EQ(seen, seenBeforeResult);
}

TEST(BackgroundJob, FinishDeliversNowAndOnlyOnce)
{
    QObject receiver;
    Gate gate;
    int deliveries = 0;
    auto job = BackgroundJob<int>::run(
        &receiver,
        [&](JobControl&) {
            gate.pass();
            return 5;
        },
        [&](int value) { deliveries += value; });
    gate.entered.acquire();
    gate.open.release();
    job.finish();
    EXPECT_EQ(deliveries, 5);
    // The queued delivery that follows finds the result handed over already.
    QCoreApplication::processEvents();
    EXPECT_EQ(deliveries, 5);
}

// Work that hangs on a thread of its own holds no pool thread; what it hands back runs on
// the main thread, and only while its receiver lives.
TEST(BackgroundJob, WorkThatMayHangRunsOnAThreadOfItsOwn)
{
    QThreadPool* pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    pool->setMaxThreadCount(1);
    QObject receiver;
    Gate gate;
    QThread* workThread = nullptr;
    QThread* nextThread = nullptr;
    Offloads::ownThread()(&receiver, [&]() -> std::function<void()> {
        workThread = QThread::currentThread();
        gate.pass();
        return [&] { nextThread = QThread::currentThread(); };
    });
    gate.entered.acquire();
    // The only pool thread is free while that work hangs.
    bool pooled = false;
    Offloads::pool()(&receiver, [&]() -> std::function<void()> { return [&] { pooled = true; }; });
    EXPECT_TRUE(waitUntil([&] { return pooled; }));
    gate.open.release();
    ASSERT_TRUE(waitUntil([&] { return nextThread != nullptr; }));
    EXPECT_NE(workThread, qApp->thread());
    EXPECT_EQ(nextThread, qApp->thread());
    pool->setMaxThreadCount(threads);

    // The receiver is gone when the work ends.
    auto* gone = new QObject;
    bool handed = false;
    auto job = BackgroundJob<int>::runOnOwnThread(
        gone,
        [&](JobControl&) {
            gate.pass();
            return 1;
        },
        [&](int) { handed = true; });
    gate.entered.acquire();
    delete gone;
    gate.open.release();
    ASSERT_TRUE(waitUntil([&] { return job.isSettled(); }));
    EXPECT_FALSE(handed);
}

TEST(BackgroundJob, ABoundedWaitForWorkThatMayHangGivesUpAndDropsTheLateResult)
{
    // In time: the result comes back.
    EXPECT_EQ(OwnThread::within<int>(5000, [] { return 7; }), std::optional<int>(7));

    // Late: the wait ends at its bound while the work still runs; the work ends later
    // on its own, with nobody to read what it wrote.
    auto gate = std::make_shared<Gate>();
    auto ended = std::make_shared<QSemaphore>();
    const std::optional<int> late = OwnThread::within<int>(50, [gate, ended] {
        gate->pass();
        ended->release();
        return 8;
    });
    EXPECT_FALSE(late.has_value());
    gate->entered.acquire();
    gate->open.release();
    EXPECT_TRUE(ended->tryAcquire(1, 5000));
}
