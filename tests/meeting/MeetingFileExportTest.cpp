#include "meeting/library/MeetingFileExport.h"

#include "meeting/MeetingFixture.h"
#include "meeting/library/MeetingTextExport.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(MeetingFileExport, ProposedNameKeepsTheTitleSafeForAFileName)
{
    Meeting m = sampleMeeting();
    m.title = QStringLiteral("Q3/Q4 plan: 10:30");
    EXPECT_EQ(MeetingFileExport::proposedFileName(m, MeetingExportFormat::md),
        QStringLiteral("Q3-Q4 plan. 10.30.md"));
    EXPECT_EQ(MeetingFileExport::proposedFileName(m, MeetingExportFormat::m4a),
        QStringLiteral("Q3-Q4 plan. 10.30.m4a"));
    // A line break or a tab in the title is a space in the name and in the heading.
    m.title = QStringLiteral("a/b\nc\td\u2028e");
    EXPECT_EQ(MeetingFileExport::proposedFileName(m, MeetingExportFormat::md),
        QStringLiteral("a-b c d e.md"));
    EXPECT_TRUE(MeetingTextExport::markdownMinutes(m, false).startsWith("# a/b c d e\n\n_"));
    EXPECT_TRUE(MeetingTextExport::plainTranscript(m).startsWith("a/b c d e\n"));
}

TEST(MeetingFileExport, TextFormatsReplaceTheChosenFile)
{
    const Meeting m = sampleMeeting();
    QTemporaryDir dir;
    const QString path = dir.path() + "/out";
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(QByteArray(5000, 'x'));
    old.close();
    struct Case {
        MeetingExportFormat format;
        QString text;
    };
    const Case cases[] = {
        {MeetingExportFormat::md, MeetingTextExport::markdownMinutes(m, true)},
        {MeetingExportFormat::txt, MeetingTextExport::plainTranscript(m)},
        {MeetingExportFormat::srt, MeetingTextExport::srtTranscript(m)},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(MeetingFileExport::writeText(m, c.format, path));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromUtf8(f.readAll()), c.text);
    }
    EXPECT_FALSE(MeetingFileExport::writeText(m, MeetingExportFormat::m4a, path));
    EXPECT_FALSE(MeetingFileExport::writeText(m, MeetingExportFormat::md, dir.path() + "/no/x.md"));
}

// A turn edited to hold an empty line is one subtitle cue, read whole by FFmpeg, the
// cue after it included.
TEST(MeetingFileExport, ATurnWithAnEmptyLineIsOneCueAsFfmpegReadsIt)
{
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
        GTEST_SKIP() << "needs ffmpeg";
    Meeting m = sampleMeeting();
    m.turns = m.turns.mid(0, 2);
    m.turns[0].start = 1;
    m.turns[0].end = 4;
    m.turns[0].text = QStringLiteral("EDITED alpha\n\nbeta\n \ngamma");
    m.turns[1].start = 9;
    m.turns[1].end = 11;
    m.turns[1].text = QStringLiteral("next");
    QTemporaryDir dir;
    const QString srt = dir.filePath(QStringLiteral("x.srt"));
    ASSERT_TRUE(MeetingFileExport::writeText(m, MeetingExportFormat::srt, srt));
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {"-v", "error", "-i", srt, "-f", "srt", "-"});
    ASSERT_TRUE(ffmpeg.waitForFinished(30000));
    const QString read = QString::fromUtf8(ffmpeg.readAllStandardOutput()).remove(u'\r');
    const QString name = m.speaker(m.turns[0].speakerID)->name;
    EXPECT_TRUE(read.contains(name + QStringLiteral(": EDITED alpha\nbeta\ngamma\n\n2\n")))
        << read.toStdString();
    EXPECT_TRUE(read.contains(QStringLiteral("00:00:09,000 --> "))) << read.toStdString();
}
