#include "core/StoreFile.h"

#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>

namespace
{

QByteArray contentOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A store whose list is one text; encoding the text "slow" takes a while.
struct TextStore {
    QByteArray text;
    std::atomic<bool> slowStarted = false;
    StoreFile::Encoder snapshot()
    {
        return [this, copy = text](QIODevice& out) {
            if (copy == "slow") {
                slowStarted = true;
                QThread::msleep(300);
            }
            return out.write(copy) == copy.size();
        };
    }
};

} // namespace

TEST(StoreFile, OlderSnapshotNeverLandsAfterANewerOne)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("list.json");
    TextStore store;
    StoreFile file(path, 10, [&] { return store.snapshot(); });
    QSignalSpy written(&file, &StoreFile::written);

    // The first snapshot is still being encoded when the second one is due.
    store.text = "slow";
    file.schedule();
    ASSERT_TRUE(waitUntil([&] { return store.slowStarted.load(); }, 2000));
    store.text = "newer";
    file.schedule();
    ASSERT_TRUE(waitUntil([&] { return written.count() >= 2; }, 3000));
    EXPECT_EQ(contentOf(path), "newer");
}

TEST(StoreFile, FlushWritesAWaitingSaveAtOnce)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("list.json");
    TextStore store;
    StoreFile file(path, 60000, [&] { return store.snapshot(); });
    store.text = "first";
    file.schedule();
    store.text = "second";
    file.schedule();
    EXPECT_FALSE(QFile::exists(path));
    file.flush();
    EXPECT_EQ(contentOf(path), "second");
}

TEST(StoreFile, FailedWriteIsReported)
{
    QTemporaryDir dir;
    TextStore store;
    StoreFile file(dir.filePath("gone/list.json"), 10, [&] { return store.snapshot(); });
    QSignalSpy written(&file, &StoreFile::written);
    file.schedule();
    ASSERT_TRUE(waitUntil([&] { return written.count() == 1; }, 3000));
    EXPECT_FALSE(written.first().first().toBool());
}

// A list file written through a text store, with its writes counted.
struct WatchedFile {
    QTemporaryDir dir;
    QString path = dir.filePath("list.json");
    TextStore store;
    StoreFile file;
    QSignalSpy written;
    explicit WatchedFile(int debounceMs)
        : file(path, debounceMs, [this] { return store.snapshot(); })
        , written(&file, &StoreFile::written)
    {
    }
};

TEST(StoreFile, ChangesThatKeepComingDoNotHoldBackEverySave)
{
    WatchedFile f(200);
    f.file.setLongestWait(400);
    // A change every 50 ms for 1.5 s: the debounce alone would wait until they stop.
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; clock.elapsed() < 1500; ++i) {
        f.store.text = QByteArray::number(i);
        f.file.schedule();
        waitUntil([] { return false; }, 50);
    }
    EXPECT_GE(f.written.count(), 2);
    EXPECT_FALSE(contentOf(f.path).isEmpty());
    f.file.flush();
    EXPECT_EQ(contentOf(f.path), f.store.text);
}

TEST(StoreFile, SlowWritesAreSpacedOut)
{
    WatchedFile f(10);
    f.store.text = "slow";
    f.file.schedule();
    ASSERT_TRUE(waitUntil([&] { return f.written.count() == 1; }, 3000));
    // The write took 300 ms: the next one waits until the writer has rested four times
    // as long, not just the 10 ms debounce.
    f.store.text = "next";
    f.file.schedule();
    waitUntil([] { return false; }, 600);
    EXPECT_EQ(contentOf(f.path), "slow");
    ASSERT_TRUE(waitUntil([&] { return f.written.count() == 2; }, 3000));
    EXPECT_EQ(contentOf(f.path), "next");
}
