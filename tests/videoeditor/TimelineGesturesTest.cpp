#include "ui/Theme.h"
#include "video/VideoDocFixture.h"
#include "videoeditor/VideoEditorSession.h"
#include "videoeditor/timeline/TimelineCanvas.h"
#include "videoeditor/timeline/TimelineGeometry.h"
#include "videoeditor/timeline/TimelineView.h"

#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

namespace
{

using M = TimelineMetrics;

double rowMiddle(TimelineRowKind kind, SegmentKind lane = SegmentKind::zoom)
{
    const int i = M::rowIndex(kind, lane);
    return M::rowTop(i) + M::rows()[std::size_t(i)].height / 2;
}

// A timeline whose content is 724 points wide: a 700-point track from x = 12.
class TimelineTest : public VideoDocTest
{
protected:
    TimelineTest()
    {
        session = std::make_unique<VideoEditorSession>(*doc);
        timeline = std::make_unique<TimelineView>(*session);
        timeline->resize(int(M::headerW) + 724 + 14, timeline->height());
        timeline->show();
        canvas = timeline->canvas();
    }

    void press(QPointF pos) { QTest::mousePress(canvas, Qt::LeftButton, {}, pos.toPoint()); }
    void moveTo(QPointF pos)
    {
        QMouseEvent move(QEvent::MouseMove, pos, canvas->mapToGlobal(pos), Qt::NoButton,
            Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(canvas, &move);
    }
    void release(QPointF pos) { QTest::mouseRelease(canvas, Qt::LeftButton, {}, pos.toPoint()); }
    void click(QPointF pos)
    {
        press(pos);
        release(pos);
    }
    // A drag in steps, resting longer than the undo delay between them.
    void drag(QPointF from, QPointF to, int steps = 7)
    {
        press(from);
        for (int i = 1; i <= steps; ++i) {
            moveTo(from + (to - from) * (double(i) / steps));
            queue.advance(500);
        }
        release(to);
    }

    std::unique_ptr<VideoEditorSession> session;
    std::unique_ptr<TimelineView> timeline;
    TimelineCanvas* canvas = nullptr;
};

} // namespace

TEST_F(TimelineTest, ContentFillsTheViewAtZoomOneAndScrollsWhenStretched)
{
    EXPECT_EQ(canvas->width(), 724);
    EXPECT_DOUBLE_EQ(canvas->mapping().track(), 700);
    QScrollBar* bar = timeline->scrollArea()->horizontalScrollBar();
    EXPECT_EQ(timeline->scrollArea()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(bar->maximum(), 0);

    session->setTimelineZoom(2);
    EXPECT_EQ(canvas->width(), 1448);
    EXPECT_DOUBLE_EQ(canvas->mapping().track(), 1424);
    EXPECT_EQ(timeline->scrollArea()->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    EXPECT_GT(bar->maximum(), 0);

    session->setTimelineZoom(1);
    EXPECT_EQ(canvas->width(), 724);
    EXPECT_EQ(bar->value(), 0);
}

TEST_F(TimelineTest, ScrubbingPausesAndSeeksClampedOnRulerAndStrip)
{
    for (TimelineRowKind row : {TimelineRowKind::ruler, TimelineRowKind::video}) {
        doc->togglePlay();
        ASSERT_TRUE(doc->playing());
        const double y = rowMiddle(row);
        press({362, y});
        EXPECT_FALSE(doc->playing());
        EXPECT_DOUBLE_EQ(doc->current(), 5);
        moveTo({187, y});
        EXPECT_DOUBLE_EQ(doc->current(), 2.5);
        moveTo({-40, y});
        EXPECT_DOUBLE_EQ(doc->current(), 0);
        moveTo({900, y});
        EXPECT_DOUBLE_EQ(doc->current(), 10);
        release({900, y});
    }
    EXPECT_DOUBLE_EQ(player->exactSeeks.back(), 10);
    queue.advance(1000);
    EXPECT_FALSE(doc->canUndo()); // moving the playhead is no edit
}

TEST_F(TimelineTest, TrimHandlesFollowThePointerAsTheirMiddle)
{
    const double y = rowMiddle(TimelineRowKind::video);
    // The start handle covers x = 2…12; its middle at 7 stands for time 0.
    press({7, y});
    EXPECT_DOUBLE_EQ(doc->start(), 0);
    moveTo({182, y}); // middle 5 points left of 187 = 2.5 s
    EXPECT_DOUBLE_EQ(doc->start(), 2.5);
    EXPECT_DOUBLE_EQ(doc->current(), 2.5);
    moveTo({2000, y}); // the document keeps the minimum range
    EXPECT_DOUBLE_EQ(doc->start(), 9.8);
    EXPECT_DOUBLE_EQ(doc->current(), 9.8);
    moveTo({182, y});
    release({182, y});

    // The end handle covers x = 712…722; its middle stands for the end.
    press({717, y});
    EXPECT_DOUBLE_EQ(doc->end(), 10);
    moveTo({367, y});
    EXPECT_DOUBLE_EQ(doc->end(), 5);
    EXPECT_DOUBLE_EQ(doc->current(), 5);
    release({367, y});

    queue.advance(1000);
    doc->undo();
    EXPECT_DOUBLE_EQ(doc->end(), 10);
    EXPECT_DOUBLE_EQ(doc->start(), 2.5);
    doc->undo();
    EXPECT_DOUBLE_EQ(doc->start(), 0);
    EXPECT_FALSE(doc->canUndo());
}

TEST_F(TimelineTest, ClickOnAnEmptyLaneAddsASegmentOfItsKindThere)
{
    for (SegmentKind kind :
        {SegmentKind::zoom, SegmentKind::blur, SegmentKind::title, SegmentKind::speed}) {
        const double y = rowMiddle(TimelineRowKind::lane, kind);
        click({12 + 70, y}); // one second in
        ASSERT_TRUE(doc->selectedSegment()) << rawValue(kind).toStdString();
        EXPECT_EQ(doc->selectedSegment()->kind, kind);
        EXPECT_DOUBLE_EQ(doc->selectedSegment()->start, 1);
    }
    EXPECT_EQ(doc->segments().size(), 4u);

    // The very left of the zoom lane is time 0; the new zoom ends before the old one.
    click({12, rowMiddle(TimelineRowKind::lane, SegmentKind::zoom)});
    ASSERT_TRUE(doc->selectedSegment());
    EXPECT_DOUBLE_EQ(doc->selectedSegment()->start, 0);
    EXPECT_EQ(doc->segments().size(), 5u);
}

TEST_F(TimelineTest, ATitlesBlockLabelIsOneLineInTheBlocksMiddle)
{
    load(100);
    Segment s = add(SegmentKind::title, 20, 60);
    const int i = M::rowIndex(TimelineRowKind::lane, SegmentKind::title);
    const QRect lane(0, int(M::rowTop(i)), canvas->width(), int(M::rows()[std::size_t(i)].height));
    const auto drawn = [&](const QString& text) {
        s.text = text;
        doc->assignSegments({s});
        return canvas->grab(lane).toImage();
    };
    const QImage plain = drawn(QStringLiteral("Intro words"));
    ASSERT_TRUE(plain != drawn(QStringLiteral("Other words"))) << "the label is drawn";
    // Breaks, trailing or inside, draw as the one line the words make.
    EXPECT_TRUE(drawn(QStringLiteral("Intro words\n")) == plain);
    EXPECT_TRUE(drawn(QStringLiteral("Intro\nwords")) == plain);
}

TEST_F(TimelineTest, ADragMovesABlockByItsWholeTranslationInOneUndoStep)
{
    load(100);
    const Segment s = add(SegmentKind::zoom, 20, 30);
    queue.advance(1000);
    doc->seek(25);
    const double y = rowMiddle(TimelineRowKind::lane, SegmentKind::zoom);
    const double x = canvas->mapping().xForTime(25);
    // Seventy points on a 700-point track of 100 s are ten seconds, in seven steps with
    // pauses long enough for the undo delay.
    drag({x, y}, {x + 70, y});
    ASSERT_TRUE(doc->selectedSegment());
    EXPECT_EQ(doc->selectedSegment()->id, s.id);
    EXPECT_NEAR(doc->selectedSegment()->start, 30, 1e-9);
    EXPECT_NEAR(doc->selectedSegment()->end, 40, 1e-9);
    EXPECT_DOUBLE_EQ(doc->current(), 25); // inside the block: the playhead stays

    doc->undo();
    EXPECT_DOUBLE_EQ(doc->segments().front().start, 20);
    doc->undo(); // the step before the drag is adding the block
    EXPECT_TRUE(doc->segments().empty());
}

TEST_F(TimelineTest, EdgeZonesResizeAndTheDocumentClamps)
{
    load(100);
    const Segment s = add(SegmentKind::zoom, 20, 30);
    queue.advance(1000);
    const double y = rowMiddle(TimelineRowKind::lane, SegmentKind::zoom);
    const TimelineGeometry g = canvas->mapping();
    const double left = g.xForTime(20);
    const double right = g.xForTime(30);

    drag({left + 3, y}, {left + 3 - 14, y}); // leading zone, two seconds earlier
    EXPECT_NEAR(doc->segments().front().start, 18, 1e-9);
    EXPECT_NEAR(doc->segments().front().end, 30, 1e-9);

    drag({right - 3, y}, {right - 3 + 35, y}); // trailing zone, five seconds later
    EXPECT_NEAR(doc->segments().front().start, 18, 1e-9);
    EXPECT_NEAR(doc->segments().front().end, 35, 1e-9);

    // Past its own end: the document keeps the zoom at its shortest.
    const double newLeft = g.xForTime(18);
    drag({newLeft + 3, y}, {newLeft + 3 + 200, y});
    const Segment& after = doc->segments().front();
    EXPECT_NEAR(after.end - after.start, minimumLength(SegmentKind::zoom), 1e-9);
    EXPECT_EQ(after.id, s.id);

    // One step per drag, then the one that added the block.
    const double starts[] = {18, 18, 20};
    const double ends[] = {35, 30, 30};
    for (int i = 0; i < 3; ++i) {
        doc->undo();
        EXPECT_NEAR(doc->segments().front().start, starts[i], 1e-9) << i;
        EXPECT_NEAR(doc->segments().front().end, ends[i], 1e-9) << i;
    }
    doc->undo();
    EXPECT_TRUE(doc->segments().empty());
}

TEST_F(TimelineTest, AClickOnABlockSelectsItAndBringsThePlayheadInside)
{
    load(100);
    add(SegmentKind::blur, 40, 50);
    const double y = rowMiddle(TimelineRowKind::lane, SegmentKind::blur);
    const double x = canvas->mapping().xForTime(45);
    const struct {
        double current, expected;
    } cases[] = {{10, 45}, {40, 40}, {50, 50}, {47, 47}, {80, 45}};
    for (const auto& c : cases) {
        doc->setSelectedID(std::nullopt);
        doc->seek(c.current);
        click({x, y});
        EXPECT_TRUE(doc->selectedSegment()) << c.current;
        EXPECT_DOUBLE_EQ(doc->current(), c.expected) << c.current;
        EXPECT_DOUBLE_EQ(doc->segments().front().start, 40);
    }
    EXPECT_EQ(session->panel(), VideoDoc::SidePanel::item);
}

TEST_F(TimelineTest, SoundRowsAskForThePanelOrForMusic)
{
    QSignalSpy music(timeline.get(), &TimelineView::musicPickRequested);
    session->setShowInspector(false);
    click({300, rowMiddle(TimelineRowKind::audio)});
    EXPECT_TRUE(session->showInspector());
    EXPECT_EQ(session->panel(), VideoDoc::SidePanel::audio);
    click({300, rowMiddle(TimelineRowKind::music)});
    EXPECT_EQ(music.count(), 1);
    // A press that leaves the row before its release is no click.
    session->setPanel(VideoDoc::SidePanel::item);
    press({300, rowMiddle(TimelineRowKind::music)});
    release({300, rowMiddle(TimelineRowKind::audio)});
    EXPECT_EQ(music.count(), 1);
    EXPECT_EQ(session->panel(), VideoDoc::SidePanel::item);

    // With music the row holds a block from the trim start, and a click on it opens the
    // sound panel instead.
    doc->setMusicTrack(QStringLiteral("/music/song.mp3"), 30, std::make_unique<FakeMediaPlayer>());
    click({300, rowMiddle(TimelineRowKind::music)});
    EXPECT_EQ(music.count(), 1);
    EXPECT_EQ(session->panel(), VideoDoc::SidePanel::audio);
}

TEST_F(TimelineTest, ShortBlocksKeepTheirEdgesWithTheTrailingOneOnTop)
{
    load(100);
    const Segment s = add(SegmentKind::zoom, 50, 51); // seven points, drawn ten wide
    const TimelineGeometry g = canvas->mapping();
    const double y = rowMiddle(TimelineRowKind::lane, SegmentKind::zoom);
    const struct {
        double x;
        TimelineHit::Target target;
        TimelineHit::Zone zone;
    } cases[] = {
        {361.9, TimelineHit::Target::lane, TimelineHit::Zone::body},
        {362, TimelineHit::Target::block, TimelineHit::Zone::leading},
        {363.9, TimelineHit::Target::block, TimelineHit::Zone::leading},
        {364, TimelineHit::Target::block, TimelineHit::Zone::trailing},
        {371.9, TimelineHit::Target::block, TimelineHit::Zone::trailing},
        {372, TimelineHit::Target::lane, TimelineHit::Zone::body},
    };
    for (const auto& c : cases) {
        const TimelineHit h = timelineHitTest(g, *doc, {c.x, y});
        EXPECT_EQ(h.target, c.target) << c.x;
        if (h.target == TimelineHit::Target::block) {
            EXPECT_EQ(h.zone, c.zone) << c.x;
            EXPECT_EQ(h.segment, s.id);
        }
    }
}

TEST_F(TimelineTest, PlayheadIsPaintedOnTheCurrentTime)
{
    doc->seek(5);
    const QImage image = canvas->grab().toImage();
    const int y = int(rowMiddle(TimelineRowKind::audio));
    const QColor at = image.pixelColor(362, y);
    const QColor accent = Theme::Editor::accent();
    EXPECT_NEAR(at.red(), accent.red(), 3);
    EXPECT_NEAR(at.green(), accent.green(), 3);
    EXPECT_NEAR(at.blue(), accent.blue(), 3);
    EXPECT_NE(image.pixelColor(300, y), at);
}
