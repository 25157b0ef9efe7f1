#include "VideoDocFixture.h"
#include "core/TextLookup.h"

using SegmentEditing = VideoDocTest;

TEST_F(SegmentEditing, TrimKeepsTheMinimumRangeInsideTheVideo)
{
    struct {
        double duration;
        double startBefore;
        double endBefore;
        bool setsStart;
        double argument;
        double expected;
    } const cases[] = {
        {10, 0, 6, true, 5.9, 5.8},
        {10, 0, 6, true, -1, 0},
        {10, 0, 6, true, std::nan(""), 0},
        {10, 0, 6, true, 2.5, 2.5},
        {10, 3, 10, false, 3.1, 3.2},
        {10, 3, 10, false, 12, 10},
        {10, 3, 10, false, std::nan(""), 10},
        {10, 3, 10, false, 7, 7},
        // A video shorter than the minimum range: both ends stay inside it.
        {0.1, 0, 0.1, true, 0.05, 0},
        {0.1, 0, 0.1, false, 0, 0.1},
    };
    for (const auto& c : cases) {
        doc->setDuration(c.duration);
        doc->assignStart(c.startBefore);
        doc->assignEnd(c.endBefore);
        if (c.setsStart) {
            doc->setStart(c.argument);
            EXPECT_DOUBLE_EQ(doc->start(), c.expected) << "setStart " << c.argument;
        } else {
            doc->setEnd(c.argument);
            EXPECT_DOUBLE_EQ(doc->end(), c.expected) << "setEnd " << c.argument;
        }
    }
}

TEST_F(SegmentEditing, SetHereUsesThePlayheadAndSaysWhere)
{
    doc->seek(75.34 / 10);
    doc->setStartHere();
    EXPECT_DOUBLE_EQ(doc->start(), 7.534);
    EXPECT_EQ(toast(), L("Điểm đầu: %@", QStringLiteral("0:07.5")));
    doc->seek(2);
    doc->setEndHere();
    EXPECT_NEAR(doc->end(), 7.734, 1e-12);
    EXPECT_EQ(toast(), L("Điểm cuối: %@", QStringLiteral("0:07.7")));
}

TEST_F(SegmentEditing, FreeRoomIsBoundedByItsOwnLaneOnly)
{
    add(SegmentKind::zoom, 0, 2);
    const Segment middle = add(SegmentKind::zoom, 3, 5);
    add(SegmentKind::zoom, 6, 8);
    add(SegmentKind::title, 2, 9);
    using Room = std::pair<double, double>;
    EXPECT_EQ(doc->freeSlot(std::nullopt, 0, 2.5), Room(2, 3));
    // A segment strictly around the time does not limit the room.
    EXPECT_EQ(doc->freeSlot(std::nullopt, 0, 4), Room(2, 6));
    EXPECT_EQ(doc->freeSlot(middle.id, 0, 2.5), Room(2, 6));
    EXPECT_EQ(doc->freeSlot(std::nullopt, 0, 9), Room(8, 10));
    EXPECT_EQ(doc->freeSlot(std::nullopt, 1, 4), Room(0, 10));
    // At a segment's edge the room starts there.
    EXPECT_EQ(doc->freeSlot(std::nullopt, 0, 5), Room(5, 6));
}

TEST_F(SegmentEditing, AddingPlacesSelectsAndExplains)
{
    doc->seek(6);
    player->play(1);
    const auto zoom = doc->addSegment(SegmentKind::zoom, 5);
    ASSERT_TRUE(zoom);
    EXPECT_DOUBLE_EQ(zoom->start, 5);
    EXPECT_DOUBLE_EQ(zoom->end, 7.5);
    EXPECT_EQ(zoom->scale, 2.0);
    EXPECT_EQ(zoom->text, L("Tiêu đề"));
    EXPECT_EQ(doc->selectedID(), zoom->id);
    EXPECT_FALSE(player->playing);
    EXPECT_DOUBLE_EQ(doc->current(), 6); // already inside the new segment
    EXPECT_EQ(toast(), addedMessage(SegmentKind::zoom));
    EXPECT_TRUE(doc->edit().raw); // a selected zoom is placed on the plain frame

    // Added before the zoom: the list stays ordered by start.
    const auto title = doc->addSegment(SegmentKind::title, 1);
    ASSERT_TRUE(title);
    EXPECT_EQ(doc->segments().front().id, title->id);
    EXPECT_DOUBLE_EQ(doc->current(), 4); // pulled back inside it

    // Same kind under the time: selected, nothing added, nothing said.
    reports->forget();
    const auto again = doc->addSegment(SegmentKind::zoom, 6);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->id, zoom->id);
    EXPECT_EQ(doc->segments().size(), 2u);
    EXPECT_FALSE(reports->said());

    // Other lanes overlap freely.
    EXPECT_TRUE(doc->addSegment(SegmentKind::blur, 6));
}

TEST_F(SegmentEditing, AddingIsRefusedWithoutRoomOrOnAnotherKind)
{
    EXPECT_TRUE(doc->addSegment(SegmentKind::speed, 2));
    EXPECT_FALSE(doc->addSegment(SegmentKind::cut, 3));
    EXPECT_EQ(toast(), L("Đã có đoạn %@ ở đây", displayName(SegmentKind::speed).toLower()));

    add(SegmentKind::zoom, 0, 4);
    add(SegmentKind::zoom, 4.3, 8);
    const std::size_t before = doc->segments().size();
    EXPECT_FALSE(doc->addSegment(SegmentKind::zoom, 4.1));
    EXPECT_EQ(toast(), L("Không đủ chỗ trống để thêm ở đây"));
    EXPECT_EQ(doc->segments().size(), before);
    EXPECT_TRUE(doc->addSegment(SegmentKind::title, 4.1));
}

TEST_F(SegmentEditing, NewSegmentsFitTheirRoom)
{
    struct {
        SegmentKind kind;
        double at;
        double expectedStart;
        double expectedEnd;
    } const cases[] = {
        {SegmentKind::cut, 9.9, 9.8, 10}, // squeezed at the end, keeps its minimum
        {SegmentKind::zoom, 9.9, 9.5, 10},
        {SegmentKind::speed, 1.0, 1.0, 2.0}, // cut short by the neighbour at 2
        {SegmentKind::title, 0.0, 0.0, 3.0},
    };
    for (const auto& c : cases) {
        doc->assignSegments({});
        add(SegmentKind::cut, 2.0, 2.5);
        const auto added = doc->addSegment(c.kind, c.at);
        ASSERT_TRUE(added) << rawValue(c.kind).toStdString();
        EXPECT_NEAR(added->start, c.expectedStart, 1e-9) << rawValue(c.kind).toStdString();
        EXPECT_NEAR(added->end, c.expectedEnd, 1e-9) << rawValue(c.kind).toStdString();
    }
    doc->setDuration(0);
    EXPECT_FALSE(doc->addSegment(SegmentKind::title, 1));
}

TEST_F(SegmentEditing, ZoomAimsAtANearbyClick)
{
    doc->setClicks({{1.0, 0.1, 0.1}, {2.8, 0.9, 0.1}, {3.2, 0.4, 0.4}});
    const auto zoom = doc->addSegment(SegmentKind::zoom, 3.0);
    ASSERT_TRUE(zoom);
    EXPECT_EQ(zoom->center, QPointF(0.75, 0.25));
    const auto plain = doc->addSegment(SegmentKind::zoom, 7.0);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->center, QPointF(0.5, 0.5));
}

TEST_F(SegmentEditing, MovingStopsAtNeighboursAndResizingKeepsTheMinimum)
{
    const Segment left = add(SegmentKind::zoom, 1, 3);
    const Segment right = add(SegmentKind::zoom, 5, 7);
    const Segment cut = add(SegmentKind::cut, 2, 4);
    auto bounds = [&](const QUuid& id) {
        for (const Segment& s : doc->segments())
            if (s.id == id)
                return std::pair(s.start, s.end);
        return std::pair(-1.0, -1.0);
    };
    struct {
        const char* what;
        QUuid id;
        double start;
        double end;
        std::pair<double, double> expected;
    } const steps[] = {
        {"block into the right neighbour", left.id, 4, 6, {3, 5}},
        {"block back into the free room", left.id, 0.5, 2.5, {0.5, 2.5}},
        {"block past the video start", left.id, -1, 1, {0, 2}},
        {"left edge past the right edge", left.id, 2.9, 2, {1.5, 2}},
        {"right edge past the next neighbour", left.id, 1.5, 6, {1.5, 5}},
        {"right edge before the left edge", right.id, 5, 4, {5, 5.5}},
        // A different lane does not limit it.
        {"cut across the zooms", cut.id, 0, 9, {0, 9}},
    };
    for (const auto& s : steps) {
        doc->moveSegment(s.id, s.start, s.end);
        const auto [a, b] = bounds(s.id);
        EXPECT_NEAR(a, s.expected.first, 1e-9) << s.what;
        EXPECT_NEAR(b, s.expected.second, 1e-9) << s.what;
    }
    const auto before = doc->segments();
    doc->moveSegment(QUuid::createUuid(), 1, 2);
    EXPECT_EQ(doc->segments(), before);
}

TEST_F(SegmentEditing, SettersChangeTheSelectedSegmentWithinLimits)
{
    const Segment other = add(SegmentKind::blur, 0, 1);
    doc->setRate(3); // nothing selected: nothing happens
    EXPECT_EQ(doc->segments().front(), other);

    const auto zoom = doc->addSegment(SegmentKind::zoom, 5);
    ASSERT_TRUE(zoom);
    doc->setZoomCenter({0.0, 1.0});
    EXPECT_EQ(doc->selectedSegment()->center, QPointF(0.25, 0.75));
    doc->setZoomScale(10);
    EXPECT_EQ(doc->selectedSegment()->scale, 4);
    EXPECT_EQ(doc->selectedSegment()->center, QPointF(0.25, 0.75));
    doc->setZoomCenter({0.0, 1.0});
    EXPECT_EQ(doc->selectedSegment()->center, QPointF(0.125, 0.875));
    doc->setZoomScale(0.5);
    EXPECT_EQ(doc->selectedSegment()->scale, 1.2);
    EXPECT_NEAR(doc->selectedSegment()->center.x(), 0.5 / 1.2, 1e-12);

    doc->setRate(0.5);
    doc->setBlurStyle(2);
    doc->setTitlePos(0);
    doc->setTitleSize(1.5);
    doc->setText("xin chào");
    doc->setTitleStyle(3);
    doc->setRect({0.1, 0.2, 0.3, 0.4});
    const Segment s = *doc->selectedSegment();
    EXPECT_EQ(s.rate, 0.5);
    EXPECT_EQ(s.blurStyle, 2);
    EXPECT_EQ(s.titlePos, 0);
    EXPECT_EQ(s.titleSize, 1.5);
    EXPECT_EQ(s.text, "xin chào");
    EXPECT_EQ(s.titleStyle, 3);
    EXPECT_EQ(s.rect, QRectF(0.1, 0.2, 0.3, 0.4));
    doc->setDemoTitle();
    doc->setDemoRate();
    EXPECT_EQ(doc->selectedSegment()->text, QStringLiteral("Velmoratix demo ✨"));
    EXPECT_EQ(doc->selectedSegment()->titleStyle, 0);
    EXPECT_EQ(doc->selectedSegment()->rate, 4);
    EXPECT_EQ(doc->segments().front(), other);

    doc->deleteSelected();
    EXPECT_FALSE(doc->selectedID());
    ASSERT_EQ(doc->segments().size(), 1u);
    EXPECT_EQ(doc->segments().front(), other);
    doc->deleteSelected();
    EXPECT_EQ(doc->segments().size(), 1u);
}

TEST_F(SegmentEditing, ZoomsFromClickBursts)
{
    struct Zoom {
        double start;
        double end;
    };
    struct {
        const char* what;
        std::vector<ClickEvent> clicks;
        std::vector<Zoom> zooms;
    } const cases[] = {
        {"one burst", {{2.5, 0.5, 0.5}, {1.0, 0.5, 0.5}, {4.0, 0.5, 0.5}}, {{0.5, 5.8}}},
        {"second burst too close behind", {{1.0, 0.5, 0.5}, {3.5, 0.5, 0.5}}, {{0.5, 2.8}}},
        {"two bursts", {{1.0, 0.5, 0.5}, {5.0, 0.5, 0.5}}, {{0.5, 2.8}, {4.5, 6.8}}},
        {"near the edges", {{0.2, 0.5, 0.5}, {9.0, 0.5, 0.5}, {10.0, 0.5, 0.5}, {12, 0, 0}},
            {{0, 2.0}, {8.5, 10}}},
    };
    for (const auto& c : cases) {
        doc->assignSegments({});
        doc->setClicks(c.clicks);
        doc->autoZoomFromClicks(false);
        ASSERT_EQ(doc->segments().size(), c.zooms.size()) << c.what;
        for (std::size_t i = 0; i < c.zooms.size(); ++i) {
            EXPECT_NEAR(doc->segments()[i].start, c.zooms[i].start, 1e-9) << c.what;
            EXPECT_NEAR(doc->segments()[i].end, c.zooms[i].end, 1e-9) << c.what;
            EXPECT_EQ(doc->segments()[i].scale, 1.8) << c.what;
        }
        // One zoom is one, not "1 zooms".
        EXPECT_EQ(toast(),
            c.zooms.size() == 1
                ? QStringLiteral("Added 1 zoom from your clicks")
                : QStringLiteral("Added %1 zooms from your clicks").arg(c.zooms.size()))
            << c.what;
    }
}

TEST_F(SegmentEditing, AutoZoomReplacesEveryZoomAndKeepsTheRest)
{
    add(SegmentKind::zoom, 6, 9);
    const Segment cut = add(SegmentKind::cut, 7, 8);
    const Segment title = add(SegmentKind::title, 0, 3);
    doc->setClicks({{1.0, 0.0, 1.0}, {1.5, 0.2, 1.0}});
    doc->autoZoomFromClicks(false);
    ASSERT_EQ(doc->segments().size(), 3u);
    EXPECT_EQ(doc->segments()[0], title);
    EXPECT_EQ(doc->segments()[1].kind, SegmentKind::zoom);
    EXPECT_EQ(doc->segments()[1].center, QPointF(5.0 / 18, 13.0 / 18));
    EXPECT_EQ(doc->segments()[2], cut);

    doc->setClicks({});
    doc->autoZoomFromClicks(false);
    EXPECT_EQ(toast(), L("Bản quay này không có cú click nào để tự zoom"));
    EXPECT_EQ(doc->segments().size(), 3u);

    reports->forget();
    doc->setClicks({{10.5, 0.5, 0.5}});
    doc->autoZoomFromClicks(true);
    EXPECT_FALSE(reports->said()); // silent and nothing added
}
