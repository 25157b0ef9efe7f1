#include "clipboard/StoreFile.h"

#include "support/TestSupport.h"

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
