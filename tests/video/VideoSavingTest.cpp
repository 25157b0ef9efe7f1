#include "video/VideoSaving.h"

#include "ClipFixture.h"
#include "DocReports.h"
#include "FakeMediaPlayer.h"
#include "core/TextLookup.h"
#include "support/fake/FakeMainQueue.h"
#include "video/VideoDoc.h"
#include "video/VideoExport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace
{
void touch(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
}

TEST(EditedFileName, FirstFreeNumberedNameBesideTheSource)
{
    QTemporaryDir dir;
    const QString source = dir.filePath("demo.v2.mp4");
    const auto name = [&](ExportFormat f) {
        return QFileInfo(VideoSaving::editedFilePath(source, f)).fileName();
    };
    // The base keeps all but the last extension; the format's extension replaces it.
    EXPECT_EQ(name(ExportFormat::mp4), "demo.v2 (edited).mp4");
    EXPECT_EQ(name(ExportFormat::gif), "demo.v2 (edited).gif");
    touch(dir.filePath("demo.v2 (edited 2).mov"));
    // Only the numbered one exists: the plain name is still free.
    EXPECT_EQ(name(ExportFormat::mov), "demo.v2 (edited).mov");
    touch(dir.filePath("demo.v2 (edited).mov"));
    EXPECT_EQ(name(ExportFormat::mov), "demo.v2 (edited 3).mov");
    EXPECT_EQ(QFileInfo(VideoSaving::editedFilePath(source, ExportFormat::mov)).absolutePath(),
        QFileInfo(source).absolutePath());
}

// A two-second recording with a saving object whose desktop is recorded.
class SavingTest : public testing::Test
{
protected:
    SavingTest()
    {
        source = dir.filePath("demo.mp4");
        EXPECT_TRUE(test::writeClip(source.toStdString(), {.seconds = 1}));
        doc = std::make_unique<VideoDoc>(source, std::make_unique<FakeMediaPlayer>(), queue);
        reports = std::make_unique<DocReports>(*doc);
        doc->setDuration(1);
        doc->assignEnd(1);
        doc->setHasAudio(true);
        doc->startHistory();
        exporter = std::make_unique<VideoExport>(*doc);
        VideoSaving::Services s;
        s.chooseFile = [this](const QString& folder, const QString& name, ExportFormat) {
            offered = QDir(folder).filePath(name);
            return choice;
        };
        s.addClip = [this](const ClipItem& clip) { clips.push_back(clip); };
        s.copyFile = [this](const QString& path) { copied << path; };
        s.reveal = [this](const QString& path) { revealed << path; };
        s.refreshRecent = [this] { ++refreshes; };
        s.close = [this] { ++closes; };
        saving = std::make_unique<VideoSaving>(*doc, *exporter, s);
    }

    void edit() { doc->setMuted(true); }

    std::optional<QString> save()
    {
        std::optional<std::optional<QString>> result;
        saving->save([&](std::optional<QString> path) { result = path; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 60000));
        return result.value_or(std::nullopt);
    }

    void settle()
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !exporter->exporting(); }, 60000));
    }

    QString toast() const { return reports->said().value_or(QString()); }

    QTemporaryDir dir;
    QString source;
    FakeMainQueue queue;
    std::unique_ptr<VideoDoc> doc;
    std::unique_ptr<DocReports> reports;
    std::unique_ptr<VideoExport> exporter;
    std::unique_ptr<VideoSaving> saving;
    std::optional<QString> choice;
    QString offered;
    std::vector<ClipItem> clips;
    QStringList copied, revealed;
    int refreshes = 0, closes = 0;
};

TEST_F(SavingTest, UntouchedRecordingIsItsOwnResult)
{
    EXPECT_EQ(save(), source);
    EXPECT_EQ(toast(), L("Chưa có thay đổi · video gốc đã được lưu"));
    EXPECT_TRUE(clips.empty());

    saving->copyFileToPasteboard();
    EXPECT_EQ(copied, QStringList{source});
    EXPECT_EQ(toast(), L("Đã sao chép tệp video · dán vào trình quản lý tệp, chat, email…"));

    saving->saveAndClose();
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(revealed.isEmpty());

    // Another format is a conversion, even untouched.
    doc->setFormat(ExportFormat::mov);
    EXPECT_EQ(save(), dir.filePath("demo (edited).mov"));
}

TEST_F(SavingTest, SavedFilesAreNumberedAndRegistered)
{
    edit();
    const std::optional<QString> first = save();
    const std::optional<QString> second = save();
    EXPECT_EQ(first, dir.filePath("demo (edited).mp4"));
    EXPECT_EQ(second, dir.filePath("demo (edited 2).mp4"));
    ASSERT_EQ(clips.size(), 2u);
    const ClipItem& clip = clips[1];
    EXPECT_EQ(clip.kind, ClipKind::file);
    EXPECT_EQ(clip.filePaths, QStringList{*second});
    EXPECT_EQ(clip.title, "demo (edited 2)");
    EXPECT_EQ(clip.sourceAppName, "Velmoratix");
    EXPECT_EQ(clip.byteSize, QFileInfo(*second).size());
    EXPECT_GT(clip.byteSize, 0);
    EXPECT_EQ(refreshes, 2);
    EXPECT_TRUE(toast().startsWith("Saved demo (edited 2).mp4 · ")) << toast().toStdString();
    EXPECT_TRUE(QFile::exists(source));
}

TEST_F(SavingTest, SaveAsOffersTheEditedNameAndReplacesThePickedFile)
{
    edit();
    saving->saveAs();
    EXPECT_EQ(offered, dir.filePath("demo (edited).mp4"));
    EXPECT_FALSE(exporter->exporting());
    EXPECT_TRUE(clips.empty());

    const QString picked = dir.filePath("elsewhere.mp4");
    touch(picked);
    choice = picked;
    saving->saveAs();
    settle();
    EXPECT_GT(QFileInfo(picked).size(), 1000);
    ASSERT_EQ(clips.size(), 1u);
    EXPECT_EQ(clips[0].filePaths, QStringList{picked});
}

TEST_F(SavingTest, CopyAndCloseFollowTheSave)
{
    edit();
    saving->saveAndClose();
    // A second request while the first runs is refused, without a second file.
    saving->copyFileToPasteboard();
    settle();
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(revealed, QStringList{dir.filePath("demo (edited).mp4")});
    EXPECT_TRUE(copied.isEmpty());
    EXPECT_FALSE(QFile::exists(dir.filePath("demo (edited 2).mp4")));

    saving->copyFileToPasteboard();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !copied.isEmpty(); }, 60000));
    EXPECT_EQ(copied, QStringList{dir.filePath("demo (edited 2).mp4")});

    // A failed export neither reveals nor closes.
    QFile::resize(source, 100);
    saving->saveAndClose();
    // The export's end is reported, and acted on, in one step.
    settle();
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(revealed.size(), 1);
}

} // namespace
