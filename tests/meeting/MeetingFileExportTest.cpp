#include "meeting/library/MeetingFileExport.h"

#include "meeting/MeetingFixture.h"
#include "meeting/library/MeetingTextExport.h"

#include <QFile>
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
