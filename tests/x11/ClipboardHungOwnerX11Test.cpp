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
#include <QSignalSpy>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <functional>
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

// Another program's copy, made on a thread of its own by an owner `prepare` sets up with
// `text`, served until this process takes the clipboard back.
class OwnerThread
{
public:
    OwnerThread(std::function<void(X11ClipboardOwner&)> prepare, const QByteArray& text)
        : thread_([this, prepare = std::move(prepare), text] {
            X11ClipboardOwner owner;
            prepare(owner);
            owner.take(text);
            owner.sync();
            owning_ = true;
            owner.serve(QDeadlineTimer(60000), X11ClipboardOwner::Until::replaced);
        })
    {
    }
    ~OwnerThread()
    {
        QGuiApplication::clipboard()->setText("done");
        thread_.join();
    }
    bool owning() const { return owning_; }

private:
    std::atomic<bool> owning_{false};
    std::thread thread_;
};

// The snapshot the selection reader would keep, once taken.
std::optional<PasteboardSnapshot> takeSnapshot(Pasteboard& pasteboard)
{
    std::optional<PasteboardSnapshot> snapshot;
    QObject context;
    PasteboardSnapshot::take(
        pasteboard, &context, [&](PasteboardSnapshot taken) { snapshot = std::move(taken); });
    waitUntil([&] { return snapshot.has_value(); }, 30000);
    return snapshot;
}

} // namespace

// Each read waits for the owner once, away from the main thread, and the user is told;
// Qt's clipboard would hold the main thread for seconds a format.
TEST(ClipboardHungOwner, SnapshotAndPasteWaitOnceWithoutHoldingTheMainThread)
{
    const std::unique_ptr<ClipboardReader> reader = ClipboardReader::create();
    ASSERT_TRUE(reader->reportsChanges());
    Pasteboard pasteboard(QGuiApplication::clipboard(), *reader);
    QSignalSpy told(&pasteboard, &Pasteboard::ownerUnanswered);

    const OwnerThread owner(
        [](X11ClipboardOwner& hung) {
            hung.hangAfterListing({"UTF8_STRING", "text/plain", "STRING", "text/html", "image/png",
                "application/x-vx-private"});
        },
        "");
    ASSERT_TRUE(waitUntil([&] { return owner.owning() && pasteboard.changeCount() > 0; }, 10000));

    // One bound of the reader, a few seconds, with room for a busy machine; six formats
    // waited for one after the other would take far longer.
    constexpr qint64 kOneWaitMs = 9000;
    constexpr qint64 kLongestGapMs = 2500;
    {
        MainThreadWatch watch;
        QElapsedTimer took;
        took.start();
        const std::optional<PasteboardSnapshot> snapshot = takeSnapshot(pasteboard);
        ASSERT_TRUE(snapshot.has_value());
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

// A format the owner lists and then refuses is passed over: the forms after it are still
// kept, so that putting the snapshot back loses nothing the owner could give.
TEST(ClipboardRefusingOwner, ASnapshotKeepsTheFormatsAfterARefusedOne)
{
    const std::unique_ptr<ClipboardReader> reader = ClipboardReader::create();
    Pasteboard pasteboard(QGuiApplication::clipboard(), *reader);
    const QByteArray picture = "picture bytes";
    const OwnerThread owner(
        [&](X11ClipboardOwner& refusing) {
            refusing.offerAlso("text/html", {});
            refusing.offerAlso("image/png", picture);
        },
        "the text");
    ASSERT_TRUE(waitUntil([&] { return owner.owning() && pasteboard.changeCount() > 0; }, 10000));

    const std::optional<PasteboardSnapshot> snapshot = takeSnapshot(pasteboard);
    ASSERT_TRUE(snapshot.has_value());
    EXPECT_FALSE(snapshot->cutShort());
    QMap<QString, QByteArray> kept;
    for (const auto& [type, bytes] : snapshot->types())
        kept.insert(type, bytes);
    EXPECT_EQ(kept.value("image/png"), picture);
    EXPECT_TRUE(kept.value("UTF8_STRING").contains("the text")
        || kept.value("text/plain").contains("the text"))
        << QStringList(kept.keys()).join(' ').toStdString();
    EXPECT_FALSE(kept.contains("text/html"));
}
