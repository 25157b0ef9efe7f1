#include "video/VideoDocFixture.h"
#include "videoeditor/StageOverlays.h"
#include "videoeditor/VideoStage.h"

#include <QTest>

TEST(StageFit, BoxKeepsTheVideoShapeAndItsMargins)
{
    struct Case {
        QSizeF stage;
        QSize pixels;
        QRectF box;
    };
    const Case cases[] = {
        // Landscape: limited by the height, then by the width.
        {{1000, 600}, {1920, 1080}, {24, 32.25, 952, 535.5}},
        {{1400, 600}, {1920, 1080},
            {1400 / 2.0 - 995.5555555555555 / 2, 20, 995.5555555555555, 560}},
        // Portrait and square sources in a wide stage are limited by the height.
        {{1000, 600}, {1080, 1920}, {500 - 157.5, 20, 315, 560}},
        {{1000, 600}, {800, 800}, {220, 20, 560, 560}},
        // A tall narrow stage puts a square against its sides.
        {{400, 900}, {800, 800}, {24, 450 - 176, 352, 352}},
        // Before the size is known the box is 16:9.
        {{1000, 600}, {0, 0}, {24, 32.25, 952, 535.5}},
        // Smaller than the margins: fitted into 10 × 10.
        {{50, 40}, {1920, 1080}, {20, 20 - 2.8125, 10, 5.625}},
    };
    for (const Case& c : cases) {
        const QRectF box = VideoStage::fitBox(c.stage, c.pixels);
        const auto where = testing::Message() << c.stage.width() << "x" << c.stage.height() << " "
                                              << c.pixels.width() << "x" << c.pixels.height();
        EXPECT_NEAR(box.x(), c.box.x(), 1e-6) << where;
        EXPECT_NEAR(box.y(), c.box.y(), 1e-6) << where;
        EXPECT_NEAR(box.width(), c.box.width(), 1e-6) << where;
        EXPECT_NEAR(box.height(), c.box.height(), 1e-6) << where;
    }
}

namespace
{

class StageTest : public VideoDocTest
{
protected:
    StageTest()
    {
        doc->setPixelSize({1600, 900});
        stage = std::make_unique<VideoStage>(*doc, nullptr);
        stage->resize(848, 490); // a box of 800 × 450
        stage->show();
    }

    Segment select(SegmentKind kind, double start, double end)
    {
        const Segment s = add(kind, start, end);
        doc->setSelectedID(s.id);
        return s;
    }

    std::unique_ptr<VideoStage> stage;
};

} // namespace

TEST_F(StageTest, LayerFollowsSelectionAndPlayback)
{
    EXPECT_EQ(stage->box(), QRectF(24, 20, 800, 450));
    EXPECT_EQ(stage->layer(), VideoStage::Layer::click);
    EXPECT_FALSE(stage->hintLabel());

    select(SegmentKind::zoom, 1, 3);
    EXPECT_EQ(stage->layer(), VideoStage::Layer::zoom);
    EXPECT_EQ(stage->hintLabel(), "Click or drag to choose where to zoom");
    EXPECT_EQ(stage->interactionLayer()->size(), QSize(800, 450));

    select(SegmentKind::blur, 5, 7);
    EXPECT_EQ(stage->layer(), VideoStage::Layer::blur);
    EXPECT_EQ(stage->hintLabel(), "Drag to choose the area to hide");

    select(SegmentKind::title, 8, 9);
    EXPECT_EQ(stage->layer(), VideoStage::Layer::click);
    EXPECT_FALSE(stage->hintLabel());

    // A click on the picture plays; while playing a selected zoom shows no overlay.
    doc->setSelectedID(std::nullopt);
    QTest::mouseClick(stage->interactionLayer(), Qt::LeftButton, {}, QPoint(400, 225));
    EXPECT_TRUE(doc->playing());
    EXPECT_TRUE(player->playing);
    doc->setSelectedID(doc->segments().front().id);
    EXPECT_EQ(stage->layer(), VideoStage::Layer::click);
    EXPECT_FALSE(stage->hintLabel());
    QTest::mouseClick(stage->interactionLayer(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(doc->playing());
}

TEST_F(StageTest, CornerLabelsShowZoomAndEffectiveSpeedAtThePlayhead)
{
    Segment first = add(SegmentKind::zoom, 1, 2);
    first.scale = 1.8;
    Segment second = Segment::make(SegmentKind::zoom, 2, 3);
    second.scale = 3;
    auto list = doc->segments();
    list.front() = first;
    list.push_back(second);
    doc->assignSegments(list);
    Segment speed = add(SegmentKind::speed, 5, 6, 2);

    doc->seek(2); // where one zoom ends and the next begins: the first in the list wins
    EXPECT_EQ(stage->zoomLabel(), "1.8×");
    doc->seek(3);
    EXPECT_EQ(stage->zoomLabel(), "3.0×");
    doc->seek(3.01);
    EXPECT_FALSE(stage->zoomLabel());

    EXPECT_FALSE(stage->speedLabel());
    doc->setGlobalRate(1.5);
    EXPECT_EQ(stage->speedLabel(), "1.5×");
    doc->seek(5.5);
    EXPECT_EQ(stage->speedLabel(), "3×");
}

TEST_F(StageTest, ZoomOverlayFramesTheFocusAndMovesItWithThePointer)
{
    const Segment zoom = select(SegmentKind::zoom, 1, 3);
    auto* overlay = stage->zoomOverlay();
    ASSERT_TRUE(overlay->isVisibleTo(stage.get()));
    EXPECT_EQ(overlay->focusRect(), QRectF(200, 112.5, 400, 225));
    EXPECT_EQ(overlay->tagRect().topLeft(), QPointF(206, 118.5));

    // A click in the top-left corner puts the frame against that corner.
    QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_EQ(doc->selectedSegment()->center, QPointF(0.25, 0.25));
    EXPECT_EQ(overlay->focusRect().topLeft(), QPointF(0, 0));
    // Dragging keeps following the pointer.
    QTest::mousePress(overlay, Qt::LeftButton, {}, QPoint(400, 225));
    QMouseEvent move(QEvent::MouseMove, QPointF(480, 270), QPointF(480, 270), Qt::NoButton,
        Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(overlay, &move);
    QTest::mouseRelease(overlay, Qt::LeftButton, {}, QPoint(480, 270));
    EXPECT_NEAR(doc->selectedSegment()->center.x(), 0.6, 1e-9);
    EXPECT_NEAR(doc->selectedSegment()->center.y(), 0.6, 1e-9);
    doc->commit();
    EXPECT_TRUE(doc->canUndo());
    EXPECT_EQ(doc->selectedSegment()->id, zoom.id);
}

namespace
{

void drag(QWidget* w, QPoint from, std::initializer_list<QPoint> through)
{
    QTest::mousePress(w, Qt::LeftButton, {}, from);
    for (QPoint p : through) {
        QMouseEvent move(QEvent::MouseMove, QPointF(p), w->mapToGlobal(QPointF(p)), Qt::NoButton,
            Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &move);
    }
    QTest::mouseRelease(w, Qt::LeftButton, {}, *(through.end() - 1));
}

} // namespace

TEST_F(StageTest, BlurOverlayMovesInsideDrawsOutsideAndCutsAtTheEdge)
{
    Segment blur = select(SegmentKind::blur, 1, 3);
    blur.rect = QRectF(0.25, 0.2, 0.25, 0.2); // (200, 90, 200, 90) in the box
    auto list = doc->segments();
    list.front() = blur;
    doc->assignSegments(list);
    auto* overlay = stage->blurOverlay();
    EXPECT_EQ(overlay->shownRect(), QRectF(200, 90, 200, 90));

    // Inside and a long way right: moved until it meets the right edge, same size.
    drag(overlay, {250, 100}, {{260, 100}, {1250, 100}});
    EXPECT_EQ(doc->selectedSegment()->rect, QRectF(0.75, 0.2, 0.25, 0.2));
    EXPECT_EQ(overlay->mode(), BlurRectOverlay::Mode::undecided);

    // Outside, up and to the left: the pointer is the new top-left corner.
    drag(overlay, {300, 400}, {{200, 300}, {100, 225}});
    EXPECT_EQ(doc->selectedSegment()->rect, QRectF(0.125, 0.5, 0.25, 400 / 450.0 - 0.5));

    // Narrower than 1 % of the picture becomes 1 %.
    drag(overlay, {100, 100}, {{100, 103}, {101, 200}});
    EXPECT_NEAR(doc->selectedSegment()->rect.width(), 0.01, 1e-9);

    // Ending outside the picture cuts the rectangle at its edge.
    drag(overlay, {600, 50}, {{700, 100}, {1000, 600}});
    EXPECT_EQ(doc->selectedSegment()->rect, QRectF(0.75, 50 / 450.0, 0.25, 1 - 50 / 450.0));

    // A click, or a movement of one point, changes nothing.
    const QRectF before = doc->selectedSegment()->rect;
    drag(overlay, {10, 10}, {{11, 10}});
    QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(doc->selectedSegment()->rect, before);
}

TEST(BlurRectOverlay, StepsMatchTheirWorkedForm)
{
    const QSizeF size(800, 450);
    EXPECT_EQ(
        BlurRectOverlay::moved({0.1, 0.1, 0.2, 0.2}, {-400, -450}, size), QRectF(0, 0, 0.2, 0.2));
    EXPECT_EQ(BlurRectOverlay::drawn({400, 225}, {200, 45}, size), QRectF(0.25, 0.1, 0.25, 0.4));
}
