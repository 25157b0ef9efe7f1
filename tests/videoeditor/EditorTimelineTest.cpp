#include "core/MainQueue.h"
#include "media/ClipFixture.h"
#include "video/VideoDoc.h"
#include "videoeditor/VideoEditorView.h"
#include "videoeditor/VideoEditorWindow.h"
#include "videoeditor/VideoEditorWindowController.h"
#include "videoeditor/timeline/TimelineCanvas.h"
#include "videoeditor/timeline/TimelineGeometry.h"
#include "videoeditor/timeline/TimelineView.h"
#include "videoeditor/timeline/TransportBar.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

// The editor window shows the timeline and the transport bar on its document, and the
// empty music row asks for music through the same chooser as the toolbar.
TEST(EditorTimeline, TheWindowCarriesTheTimelineAndTransport)
{
    QTemporaryDir folder;
    const QString clip = folder.filePath("rec.mp4");
    test::ClipSpec spec;
    spec.seconds = 2;
    spec.width = 320;
    spec.height = 180;
    ASSERT_TRUE(test::writeClip(clip.toStdString(), spec));
    // Music that really is sound: a file that is not is refused.
    const QString song = folder.filePath("song.wav");
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg",
        {"-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
            "sine=frequency=440:duration=2", song});
    ASSERT_TRUE(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0);

    auto queue = MainQueue::create();
    int asked = 0;
    VideoEditorWindowController editors(
        *queue, VideoEditorWindow::Options{folder.path(), false, [&]() -> std::optional<QString> {
                                               ++asked;
                                               return song;
                                           }});
    VideoEditorWindow* window = editors.open(clip);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->doc().duration() > 1.9; }, 10000));

    auto* timeline = qobject_cast<TimelineView*>(window->view().timeline());
    ASSERT_NE(timeline, nullptr);
    ASSERT_NE(qobject_cast<TransportBar*>(window->view().transport()), nullptr);

    TimelineCanvas* canvas = timeline->canvas();
    const int music = TimelineMetrics::rowIndex(TimelineRowKind::music);
    const QPoint onRow(canvas->width() / 2, int(TimelineMetrics::rowTop(music)) + 10);
    QTest::mouseClick(canvas, Qt::LeftButton, {}, onRow);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return window->doc().musicPath().value_or(QString()) == song; }, 10000));
}
