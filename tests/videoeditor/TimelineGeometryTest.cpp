#include "videoeditor/timeline/TimelineGeometry.h"

#include "video/Segment.h"

#include <gtest/gtest.h>

TEST(TimelineGeometry, RowsStackWithGapsInTheirFixedOrder)
{
    const double tops[] = {0, 27, 58, 89, 140, 177, 210, 241};
    for (int i = 0; i < 8; ++i)
        EXPECT_DOUBLE_EQ(TimelineMetrics::rowTop(i), tops[i]) << "row " << i;
    EXPECT_DOUBLE_EQ(TimelineMetrics::totalHeight(), 267);
    EXPECT_EQ(TimelineMetrics::rowIndex(TimelineRowKind::lane, SegmentKind::title), 1);
    EXPECT_EQ(TimelineMetrics::rowIndex(TimelineRowKind::lane, SegmentKind::speed), 7);
    EXPECT_EQ(TimelineMetrics::rowIndex(TimelineRowKind::video), 3);
    // Cuts have no lane of their own: they show on the video and audio rows.
    EXPECT_EQ(TimelineMetrics::rowIndex(TimelineRowKind::lane, SegmentKind::cut), -1);
}

TEST(TimelineGeometry, MapsTimeToPositionBothWaysAndClamps)
{
    // Ten seconds in 724 points of content: a track of 700 from x = 12.
    const TimelineGeometry g(724, 10);
    EXPECT_DOUBLE_EQ(g.track(), 700);
    const struct {
        double t, x;
    } pairs[] = {{0, 12}, {5, 362}, {10, 712}, {2.5, 187}};
    for (const auto& c : pairs) {
        EXPECT_DOUBLE_EQ(g.xForTime(c.t), c.x) << c.t;
        EXPECT_DOUBLE_EQ(g.timeForX(c.x), c.t) << c.x;
    }
    EXPECT_DOUBLE_EQ(g.timeForX(0), 0);
    EXPECT_DOUBLE_EQ(g.timeForX(-50), 0);
    EXPECT_DOUBLE_EQ(g.timeForX(800), 10);
    // Distances are not clamped: a drag may ask for any amount.
    EXPECT_DOUBLE_EQ(g.timeDelta(-1400), -20);
    EXPECT_DOUBLE_EQ(TimelineGeometry(724, 100).timeDelta(70), 10);
}

TEST(TimelineGeometry, AnEmptyDocumentStillMapsWithoutDividingByZero)
{
    const TimelineGeometry g(10, 0);
    EXPECT_DOUBLE_EQ(g.track(), 1); // never below one point
    EXPECT_DOUBLE_EQ(g.scaleDuration(), 0.001);
    EXPECT_DOUBLE_EQ(g.xForTime(0), 12);
    EXPECT_DOUBLE_EQ(g.timeForX(500), 0); // clamped to the real duration
}

TEST(TimelineGeometry, ZoomStretchesTheContentButNeverShrinksIt)
{
    const struct {
        double zoom, width;
    } cases[] = {{1, 600}, {2, 1200}, {8, 4800}, {0.5, 600}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(TimelineMetrics::contentWidth(600, c.zoom), c.width) << c.zoom;
}

TEST(TimelineGeometry, BlocksAndHandlesLieWhereTheirTimesAre)
{
    const TimelineGeometry g(724, 100);
    const struct {
        double start, end;
        QRectF rect;
    } blocks[] = {
        {10, 20, QRectF(82, 27, 70, 26)},
        // Seven points of time still get a ten-point block.
        {50, 51, QRectF(362, 27, 10, 26)},
        {0, 100, QRectF(12, 27, 700, 26)},
    };
    for (const auto& c : blocks) {
        const Segment s = Segment::make(SegmentKind::zoom, c.start, c.end);
        EXPECT_EQ(g.blockRect(s, 27, 26), c.rect) << c.start;
    }
    // An untrimmed video has its handles just outside the track.
    EXPECT_EQ(g.startHandle(0, 89, 46), QRectF(2, 89, 10, 46));
    EXPECT_EQ(g.endHandle(100, 89, 46), QRectF(712, 89, 10, 46));
    EXPECT_EQ(g.startHandle(50, 89, 46), QRectF(352, 89, 10, 46));
}
