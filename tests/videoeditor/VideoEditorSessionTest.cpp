#include "videoeditor/VideoEditorSession.h"

#include "core/TextLookup.h"
#include "video/VideoDocFixture.h"

#include <QSignalSpy>

namespace
{

class SessionTest : public VideoDocTest
{
protected:
    VideoEditorSession session{*doc};
};

} // namespace

// The document says what an operation did; the window's session shows it for two seconds.
TEST_F(SessionTest, ShowsWhatTheDocumentReports)
{
    QSignalSpy changes(&session, &VideoEditorSession::changed);
    doc->seek(7.5);
    doc->setStartHere();
    EXPECT_EQ(session.toast(), L("Điểm đầu: %@", QStringLiteral("0:07.5")));
    EXPECT_GE(changes.count(), 1);
    queue.advance(VideoEditorSession::kToastMs - 1);
    EXPECT_TRUE(session.toast().has_value());
    queue.advance(1);
    EXPECT_FALSE(session.toast().has_value());
}

// Selecting a segment brings its page forward; undo and redo say so but leave the page,
// the timeline's stretch and the inspector as the user set them.
TEST_F(SessionTest, UndoAndRedoLeaveWhatTheWindowShows)
{
    const Segment s = add(SegmentKind::zoom, 2, 4);
    session.setPanel(VideoDoc::SidePanel::speed);
    doc->setSelectedID(s.id);
    EXPECT_EQ(session.panel(), VideoDoc::SidePanel::item);
    doc->commit();

    session.setPanel(VideoDoc::SidePanel::audio);
    session.setTimelineZoom(3);
    session.setShowInspector(false);
    doc->undo();
    EXPECT_TRUE(doc->segments().empty());
    EXPECT_EQ(session.toast(), L("Đã hoàn tác"));
    doc->redo();
    EXPECT_EQ(doc->segments().size(), 1u);
    EXPECT_EQ(session.toast(), L("Đã làm lại"));
    EXPECT_EQ(session.panel(), VideoDoc::SidePanel::audio);
    EXPECT_EQ(session.timelineZoom(), 3);
    EXPECT_FALSE(session.showInspector());
}
