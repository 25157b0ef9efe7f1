// The inspector inside a real editor window: what the export page chooses is what saving
// writes.
#include "core/MainQueue.h"
#include "media/ClipFixture.h"
#include "media/ProbeCommand.h"
#include "ui/TextButton.h"
#include "video/VideoDoc.h"
#include "video/VideoSaving.h"
#include "videoeditor/ChipChoice.h"
#include "videoeditor/VideoEditorSession.h"
#include "videoeditor/VideoEditorView.h"
#include "videoeditor/VideoEditorWindow.h"
#include "videoeditor/sidepanel/ExportPage.h"
#include "videoeditor/sidepanel/SidePanel.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

TEST(InspectorWindow, ExportPageChoicesReachTheSavedFile)
{
    QTemporaryDir folder;
    const QString clip = folder.filePath("rec.mp4");
    test::ClipSpec spec;
    spec.seconds = 2;
    spec.width = 640;
    spec.height = 360;
    ASSERT_TRUE(test::writeClip(clip.toStdString(), spec));
    const std::unique_ptr<MainQueue> queue = MainQueue::create();
    VideoEditorWindow window(clip, *queue, VideoEditorWindow::Options{folder.path(), false, {}});
    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.doc().duration() > 1.9; }, 10000));

    auto* inspector = qobject_cast<SidePanel*>(window.view().inspector());
    ASSERT_NE(inspector, nullptr);
    QTest::mouseClick(inspector->tabs()[4], Qt::LeftButton);
    auto* page = qobject_cast<ExportPage*>(inspector->page());
    ASSERT_NE(page, nullptr);
    QCoreApplication::processEvents();
    QTest::mouseClick(
        page->formats(), Qt::LeftButton, {}, page->formats()->chipRect(2).center().toPoint());
    ASSERT_EQ(window.doc().format(), ExportFormat::gif);

    const QString expected = VideoSaving::editedFilePath(clip, ExportFormat::gif);
    QTest::mouseClick(page->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(expected); }, 60000))
        << expected.toStdString();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !window.session().toast().value_or("").isEmpty(); }, 60000));
    const QJsonObject probe = test::probeCommand(expected);
    EXPECT_EQ(test::streamOf(probe, "video").value("codec_name").toString(), "gif");
}
