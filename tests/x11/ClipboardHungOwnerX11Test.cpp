// A clipboard owner that lists its formats and never answers a request for one, met where
// the program reads the clipboard on the user's behalf: the snapshot kept before a copy of
// the selection, and a paste.
#include "clipboard/Pasteboard.h"
#include "notch/NotchTextActions.h"
#include "platform/ClipboardReader.h"
#include "platform/X11ClipboardOwner.h"
#include "support/TestSupport.h"
#include "translate/PasteboardSnapshot.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <gtest/gtest.h>
#include <optional>
#include <thread>

namespace
{

// The longest the main thread went without running its timers while it was watched.
class MainThreadWatch
{
public:
    MainThreadWatch()
    {
        last_.start();
        QObject::connect(
            &tick_, &QTimer::timeout, [this] { longest_ = std::max(longest_, last_.restart()); });
        tick_.start(10);
    }
    qint64 longestGapMs() { return std::max(longest_, last_.elapsed()); }

private:
    QTimer tick_;
    QElapsedTimer last_;
    qint64 longest_ = 0;
};

} // namespace

// Each read waits for the owner once, away from the main thread, and the user is told;
// Qt's clipboard would hold the main thread for seconds a format.
TEST(ClipboardHungOwner, SnapshotAndPasteWaitOnceWithoutHoldingTheMainThread)
{
    const std::unique_ptr<ClipboardReader> reader = ClipboardReader::create();
    ASSERT_TRUE(reader->reportsChanges());
    Pasteboard pasteboard(QGuiApplication::clipboard(), *reader);
    QSignalSpy told(&pasteboard, &Pasteboard::ownerUnanswered);

    std::atomic<bool> owning{false};
    std::thread owner([&] {
        X11ClipboardOwner hung;
        hung.hangAfterListing({"UTF8_STRING", "text/plain", "STRING", "text/html", "image/png",
            "application/x-vx-private"});
        hung.take("");
        hung.sync();
        owning = true;
        hung.serve(QDeadlineTimer(60000), X11ClipboardOwner::Until::replaced);
    });
    const auto endOwner = qScopeGuard([&] {
        QGuiApplication::clipboard()->setText("done");
        owner.join();
    });
    ASSERT_TRUE(waitUntil([&] { return owning && pasteboard.changeCount() > 0; }, 10000));

    // One bound of the reader, a few seconds, with room for a busy machine; six formats
    // waited for one after the other would take far longer.
    constexpr qint64 kOneWaitMs = 9000;
    constexpr qint64 kLongestGapMs = 2500;
    {
        MainThreadWatch watch;
        QElapsedTimer took;
        took.start();
        std::optional<PasteboardSnapshot> snapshot;
        QObject context;
        PasteboardSnapshot::take(
            pasteboard, &context, [&](PasteboardSnapshot taken) { snapshot = std::move(taken); });
        ASSERT_TRUE(waitUntil([&] { return snapshot.has_value(); }, 30000));
        std::printf("snapshot: %lld ms, the main thread's longest step %lld ms\n", took.elapsed(),
            watch.longestGapMs());
        EXPECT_LT(took.elapsed(), kOneWaitMs);
        EXPECT_LT(watch.longestGapMs(), kLongestGapMs);
        EXPECT_TRUE(snapshot->cutShort());
        EXPECT_TRUE(snapshot->types().isEmpty());
        EXPECT_EQ(told.count(), 1);
    }
    {
        MainThreadWatch watch;
        QElapsedTimer took;
        took.start();
        std::optional<std::optional<QString>> pasted;
        QObject context;
        NotchTextActions::readPasteboardText(
            pasteboard, &context, [&](const std::optional<QString>& text) { pasted = text; });
        ASSERT_TRUE(waitUntil([&] { return pasted.has_value(); }, 30000));
        std::printf("paste: %lld ms, the main thread's longest step %lld ms\n", took.elapsed(),
            watch.longestGapMs());
        EXPECT_LT(took.elapsed(), kOneWaitMs);
        EXPECT_LT(watch.longestGapMs(), kLongestGapMs);
        EXPECT_FALSE(pasted->has_value());
        EXPECT_EQ(told.count(), 2);
    }
}
