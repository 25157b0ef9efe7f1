// What the next start makes of the hidden files of recordings that a kill cut short.
#include "core/TextLookup.h"
#include "media/ScreenVideoWriter.h"
#include "video/ScreenRecorder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{

void put(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

// A recording killed before its first fragment reached the disk has nothing to recover:
// its remains go, and the user hears which recording was lost.
TEST(RecordingRecovery, ARecordingKilledBeforeAnythingWasKeptIsReportedLost)
{
    QByteArray noise(3000, '\0');
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 7919 + 13) % 251);
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"nothing written yet", {}},
        {"the start of a header",
            QByteArray("\0\0\0\x18"
                       "ftypisom",
                12)},
        {"bytes of no movie", noise},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString movie = dir.filePath(QStringLiteral("Screen recording 1.mp4"));
        const QString part
            = QString::fromStdString(recordingPartPath(movie.toStdString()).string());
        put(part, c.bytes);
        const QStringList found = ScreenRecorder::leftOverRecordings(dir.path());
        ASSERT_EQ(found, QStringList{part});

        const ScreenRecorder::Recovery recovery = ScreenRecorder::recoverRecordings(found);
        EXPECT_TRUE(recovery.movies.isEmpty());
        EXPECT_EQ(recovery.lost, QStringList{movie});
        EXPECT_FALSE(QFileInfo::exists(part));
        EXPECT_TRUE(QDir(dir.path())
                        .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                        .isEmpty());
        EXPECT_EQ(ScreenRecorder::lostMessage(recovery.lost),
            L("Bản quay màn hình bị ngắt quá sớm nên không khôi phục được: %@",
                QStringLiteral("Screen recording 1.mp4")));
    }
}
