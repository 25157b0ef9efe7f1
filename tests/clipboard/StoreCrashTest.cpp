#include "clipboard/ClipItem.h"
#include "clipboard/Note.h"
#include "core/JsonFields.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace
{

QByteArray contentOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Killed at any moment, the child leaves either no history yet or a whole one holding
// the clips it added first, in order.
TEST(StoreCrash, KilledWriterLeavesAWholePrefix)
{
    QTemporaryDir dir;
    int sawFile = 0;
    int longest = 0;
    for (int run = 0; run < 12; ++run) {
        SCOPED_TRACE(run);
        QFile::remove(dir.filePath("clips.json"));
        QProcess child;
        child.start(VX_STORE_CHILD, {dir.path(), "loop"});
        ASSERT_TRUE(child.waitForStarted(5000));
        // Timed from its first clip, so a slow start does not eat the run.
        ASSERT_TRUE(child.waitForReadyRead(10000));
        // Kill moments spread over three seconds, each shifted at random, so that every
        // run of the suite reaches both early and late states of the history.
        QThread::msleep(250 * run + QRandomGenerator::global()->bounded(250));
        child.kill();
        ASSERT_TRUE(child.waitForFinished(5000));
        const QList<QByteArray> progress = child.readAllStandardOutput().trimmed().split('\n');
        const int added = progress.last().toInt();

        if (!QFile::exists(dir.filePath("clips.json")))
            continue;
        ++sawFile;
        const auto clips = JsonFields::decodeList<ClipItem>(contentOf(dir.filePath("clips.json")));
        ASSERT_TRUE(clips) << "the file left behind does not parse";
        ASSERT_LE(clips->size(), added);
        longest = std::max(longest, int(clips->size()));
        // Newest first: clip n-1 down to clip 0.
        for (qsizetype i = 0; i < clips->size(); ++i) {
            const QString expected = QStringLiteral("clip-%1|").arg(clips->size() - 1 - i);
            ASSERT_TRUE(clips->at(i).text.value_or("").startsWith(expected)) << i;
        }
    }
    // The runs must have exercised real writes, not only empty starts.
    EXPECT_GE(sawFile, 4);
    EXPECT_GT(longest, 5);
}

TEST(StoreCrash, QuittingWritesTheSavesStillWaiting)
{
    QTemporaryDir dir;
    QProcess child;
    child.start(VX_STORE_CHILD, {dir.path(), "quit"});
    ASSERT_TRUE(child.waitForFinished(10000));
    EXPECT_EQ(child.exitCode(), 0);
    const auto clips = JsonFields::decodeList<ClipItem>(contentOf(dir.filePath("clips.json")));
    ASSERT_TRUE(clips);
    ASSERT_EQ(clips->size(), 1);
    EXPECT_TRUE(clips->first().text.value_or("").startsWith("clip-0|"));
    const auto notes = JsonFields::decodeList<Note>(contentOf(dir.filePath("notes.json")));
    ASSERT_TRUE(notes);
    ASSERT_EQ(notes->size(), 1);
    EXPECT_EQ(notes->first().body, "written on quit");
}
