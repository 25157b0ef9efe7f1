#include "core/StoreFile.h"

#include "core/AtomicFile.h"
#include "core/WriteFailure.h"
#include "support/TestSupport.h"
#include "support/fake/FakeMainQueue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <cerrno>
#include <gtest/gtest.h>

namespace
{

QByteArray contentOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A store whose list is one text, on a clock the test moves. Encoding the text "held"
// waits until the test lets it go; encoding "slow" takes 300 ms of real time, which the
// writer measures to space out the next save. The main-thread times at which snapshots
// were taken are kept.
struct TextStore {
    QByteArray text;
    std::atomic<bool> heldStarted = false;
    QSemaphore release;
    FakeMainQueue queue;
    QList<qint64> snapshotTimes;

    StoreFile::Encoder snapshot()
    {
        snapshotTimes.append(queue.now());
        return [this, copy = text](QIODevice& out) {
            if (copy == "held") {
                heldStarted = true;
                release.acquire();
            } else if (copy == "slow") {
                // The write has to last on the real clock: the writer times itself with it.
                QThread::msleep(300);
            }
            return out.write(copy) == copy.size();
        };
    }
};

// A list file written through a text store, with its writes counted.
struct WatchedFile {
    QTemporaryDir dir;
    QString path = dir.filePath("list.json");
    TextStore store;
    StoreFile file;
    QSignalSpy written;
    explicit WatchedFile(int debounceMs, const QString& name = QStringLiteral("list.json"))
        : path(dir.filePath(name))
        , file(
              path, debounceMs, [this] { return store.snapshot(); }, &store.queue)
        , written(&file, &StoreFile::written)
    {
    }
    // A held write that a failed check left waiting must not hold the flush at the end.
    ~WatchedFile() { store.release.release(100); }
    void change(const QByteArray& text)
    {
        store.text = text;
        file.schedule();
    }
};

} // namespace

TEST(StoreFile, OlderSnapshotNeverLandsAfterANewerOne)
{
    WatchedFile f(10);
    // The first snapshot is still being encoded when the second one is due.
    f.change("held");
    f.store.queue.advance(10);
    ASSERT_TRUE(waitUntil([&] { return f.store.heldStarted.load(); }, 10000));
    f.change("newer");
    f.store.queue.advance(10);
    ASSERT_EQ(f.store.snapshotTimes.size(), 2);
    f.store.release.release();
    ASSERT_TRUE(waitUntil([&] { return f.written.count() == 2; }, 10000));
    EXPECT_EQ(contentOf(f.path), "newer");
}

TEST(StoreFile, SavesWaitForTheDebounceAndFlushWritesAWaitingOneAtOnce)
{
    WatchedFile f(500);
    f.change("first");
    f.store.queue.advance(300);
    f.change("second");
    // Each change pushes the save back by the whole debounce.
    f.store.queue.advance(499);
    EXPECT_TRUE(f.store.snapshotTimes.isEmpty());
    f.store.queue.advance(1);
    ASSERT_EQ(f.store.snapshotTimes.size(), 1);
    ASSERT_TRUE(waitUntil([&] { return f.written.count() == 1; }, 10000));
    EXPECT_EQ(contentOf(f.path), "second");

    f.change("third");
    EXPECT_EQ(contentOf(f.path), "second");
    f.file.flush();
    EXPECT_EQ(contentOf(f.path), "third");
    // Nothing was left waiting for the clock.
    EXPECT_EQ(f.store.queue.pending(), 0);
}

TEST(StoreFile, FailedWriteIsReported)
{
    WatchedFile f(10, QStringLiteral("gone/list.json"));
    f.change("text");
    f.store.queue.advance(10);
    ASSERT_TRUE(waitUntil([&] { return f.written.count() == 1; }, 10000));
    EXPECT_FALSE(f.written.first().first().toBool());
}

// A failed save is not the end of the changes it held: it is tried again until the disk
// takes it, the user hears of it once per run of failures, and a quit tries once more.
TEST(StoreFile, AFailedSaveIsRetriedAndReportedOnce)
{
    struct Case {
        const char* name;
        int error; // what the commit fails with; 0: the folder itself is missing
        QString why;
    };
    const Case cases[] = {
        {"full disk", ENOSPC, writeFailureText(ENOSPC)},
        {"no write access", EACCES, writeFailureText(EACCES)},
        {"folder gone", 0, writeFailureText(ENOENT)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name
            = c.error ? QStringLiteral("list.json") : QStringLiteral("gone/list.json");
        WatchedFile f(10, name);
        QSignalSpy failed(&f.file, &StoreFile::saveFailed);
        // What a listener of written() finds: the state the write left.
        QList<bool> failingWhenWritten;
        QObject::connect(&f.file, &StoreFile::written, &f.file,
            [&] { failingWhenWritten.append(f.file.isFailing()); });
        std::atomic<bool> faulty = true;
        AtomicFile::setFault([&](const QString& destination) {
            return faulty && c.error && destination == f.path ? c.error : 0;
        });
        const auto noFaults = qScopeGuard([] { AtomicFile::setFault({}); });
        const auto lift = [&] {
            faulty = false;
            if (!c.error)
                QDir(f.dir.path()).mkdir(QStringLiteral("gone"));
        };

        f.change("first");
        f.store.queue.advance(10);
        ASSERT_TRUE(waitUntil([&] { return f.written.count() == 1; }, 10000));
        EXPECT_FALSE(f.written.last().first().toBool());
        ASSERT_EQ(failed.count(), 1);
        EXPECT_EQ(failed.first().first().toString(), c.why);
        EXPECT_TRUE(f.file.isFailing());
        EXPECT_EQ(failingWhenWritten, QList<bool>{true});

        // Still failing: the retry and a new change fail without a second word. (The
        // writer spaces its saves by how long the last one took: the clock is moved far
        // enough for any.)
        f.store.queue.advance(StoreFile::kRetryMs);
        ASSERT_TRUE(waitUntil([&] { return f.written.count() >= 2; }, 10000));
        f.change("second");
        f.store.queue.advance(StoreFile::kLongestSpacingMs);
        // Settled once the last write's retry waits on the clock.
        ASSERT_TRUE(waitUntil(
            [&] { return f.written.count() >= 3 && f.store.queue.pending() == 1; }, 10000));
        EXPECT_EQ(failed.count(), 1);
        EXPECT_FALSE(QFileInfo::exists(f.path));

        // Room again: the retry writes the newest list, with no further change needed.
        lift();
        f.store.queue.advance(StoreFile::kLongestSpacingMs);
        ASSERT_TRUE(waitUntil([&] { return contentOf(f.path) == "second"; }, 10000));
        ASSERT_TRUE(waitUntil([&] { return !f.file.isFailing(); }, 10000));
        EXPECT_TRUE(f.written.last().first().toBool());
        EXPECT_FALSE(failingWhenWritten.last()) << "a good write was told while still failing";
        EXPECT_EQ(f.store.queue.pending(), 0);

        // A new run of failures is told again; a quit while it lasts writes once the
        // disk allows it, without waiting for the retry.
        faulty = true;
        if (!c.error) {
            QFile::remove(f.path);
            QDir(f.dir.filePath(QStringLiteral("gone"))).removeRecursively();
        }
        f.change("third");
        f.store.queue.advance(StoreFile::kLongestSpacingMs);
        ASSERT_TRUE(waitUntil([&] { return failed.count() == 2; }, 10000));
        lift();
        f.file.flush();
        EXPECT_EQ(contentOf(f.path), "third");
    }
}

TEST(StoreFile, ChangesThatKeepComingDoNotHoldBackEverySave)
{
    WatchedFile f(200);
    f.file.setLongestWait(400);
    // A change every 50 ms for 1.5 s: the debounce alone would wait until they stop.
    const qint64 start = f.store.queue.now();
    for (int i = 0; i < 30; ++i) {
        f.change(QByteArray::number(i));
        f.store.queue.advance(50);
    }
    ASSERT_GE(f.store.snapshotTimes.size(), 2);
    EXPECT_EQ(f.store.snapshotTimes.first() - start, 400);
    ASSERT_TRUE(waitUntil([&] { return f.written.count() >= 1; }, 10000));
    EXPECT_FALSE(contentOf(f.path).isEmpty());
    f.file.flush();
    EXPECT_EQ(contentOf(f.path), f.store.text);
}

TEST(StoreFile, SlowWritesAreSpacedOut)
{
    WatchedFile f(10);
    f.change("slow");
    f.store.queue.advance(10);
    const qint64 firstSave = f.store.queue.now();
    ASSERT_TRUE(waitUntil([&] { return f.written.count() == 1; }, 10000));
    // The write took at least 300 ms: the next one waits until the writer has rested four
    // times as long, not just the 10 ms debounce.
    f.change("next");
    f.store.queue.advance(1400);
    EXPECT_EQ(f.store.snapshotTimes.size(), 1);
    EXPECT_EQ(contentOf(f.path), "slow");
    f.store.queue.advance(StoreFile::kLongestSpacingMs);
    ASSERT_EQ(f.store.snapshotTimes.size(), 2);
    EXPECT_GE(f.store.snapshotTimes.last() - firstSave, 1500);
    ASSERT_TRUE(waitUntil([&] { return f.written.count() == 2; }, 10000));
    EXPECT_EQ(contentOf(f.path), "next");
}
