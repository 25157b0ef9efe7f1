// The canvas: what each tool's drag leaves in the document, and what is painted over the
// picture.
#include "imageeditor/AnnotCanvas.h"

#include "CanvasInput.h"
#include "EditorFixture.h"
#include "imagedoc/AnnotRenderer.h"
#include "imagedoc/ImageEffects.h"
#include "support/TestSupport.h"

#include <QtMath>
#include <gtest/gtest.h>

namespace
{

struct Canvas : testing::Test, EditorFixture {
    AnnotCanvas canvas{session};
    void SetUp() override { canvas.show(); }
};

Annot box(QRectF r)
{
    Annot a;
    a.tool = AnnotTool::rect;
    a.points = {r.topLeft(), r.bottomRight()};
    a.color = {0, 0, 1, 1};
    return a;
}

void expectPoints(const std::vector<QPointF>& actual, const std::vector<QPointF>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        EXPECT_NEAR(actual[i].x(), expected[i].x(), 1e-6) << "point " << i;
        EXPECT_NEAR(actual[i].y(), expected[i].y(), 1e-6) << "point " << i;
    }
}

QPointF polar(QPointF o, double length, double degrees)
{
    const double a = qDegreesToRadians(degrees);
    return o + length * QPointF(std::cos(a), std::sin(a));
}

} // namespace

TEST_F(Canvas, EachToolsDragLeavesItsAnnotation)
{
    const QPointF o(50, 50);
    struct Case {
        const char* name;
        AnnotTool tool;
        std::vector<QPointF> path;
        Qt::KeyboardModifiers modifiers;
        // The annotation left behind, none when the drag leaves nothing.
        std::optional<std::vector<QPointF>> points;
    } cases[] = {
        {"rect click", AnnotTool::rect, {o}, {}, std::nullopt},
        {"rect below 4 px", AnnotTool::rect, {o, o + QPointF(3.9, 0)}, {}, std::nullopt},
        {"rect of exactly 4 px", AnnotTool::rect, {o, o + QPointF(4, 0)}, {},
            std::vector{o, o + QPointF(4, 0)}},
        {"pen click", AnnotTool::pen, {o}, {}, std::vector{o, o, o}},
        {"pen stroke", AnnotTool::pen, {o, {52, 51}, {55, 53}}, {},
            std::vector<QPointF>{o, o, o, {52, 51}, {55, 53}}},
        {"blur 3 × 40", AnnotTool::blur, {o, o + QPointF(3, 40)}, {}, std::nullopt},
        {"spotlight 3 × 40", AnnotTool::spotlight, {o, o + QPointF(3, 40)}, {}, std::nullopt},
        {"rect 3 × 40", AnnotTool::rect, {o, o + QPointF(3, 40)}, {},
            std::vector{o, o + QPointF(3, 40)}},
        {"line 3 × 40", AnnotTool::line, {o, o + QPointF(3, 40)}, {},
            std::vector{o, o + QPointF(3, 40)}},
        {"shift rect squares", AnnotTool::rect, {o, o + QPointF(30, -10)}, Qt::ShiftModifier,
            std::vector{o, o + QPointF(30, -30)}},
        {"shift ellipse up-left", AnnotTool::ellipse, {o, o + QPointF(-8, -20)}, Qt::ShiftModifier,
            std::vector{o, o + QPointF(-20, -20)}},
        {"shift line 30° to 45°", AnnotTool::line, {o, polar(o, 40, 30)}, Qt::ShiftModifier,
            std::vector{o, polar(o, 40, 45)}},
        {"shift line 20° to 0°", AnnotTool::line, {o, polar(o, 40, 20)}, Qt::ShiftModifier,
            std::vector{o, polar(o, 40, 0)}},
        {"shift only while held", AnnotTool::line, {o, polar(o, 40, 20)}, {},
            std::vector{o, polar(o, 40, 20)}},
        {"arrow leaves the image", AnnotTool::arrow, {o, {250, -30}}, {},
            std::vector<QPointF>{o, {200, 0}}},
        {"counter without tail", AnnotTool::counter, {o, o + QPointF(30, 0)}, {}, std::vector{o}},
        {"counter with tail", AnnotTool::counter, {o, o + QPointF(40, 0)}, {},
            std::vector{o, o + QPointF(40, 0)}},
        {"counter tail taken back", AnnotTool::counter, {o, o + QPointF(60, 0), o + QPointF(20, 0)},
            {}, std::vector{o}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        doc.setAnnots({});
        doc.setSelectedID(std::nullopt);
        while (!doc.undoStack().empty())
            doc.undo();
        doc.setTool(c.tool);
        doc.setWidth(6); // a counter's badge radius is then 27 pixels; its tail needs 32.4
        drag(&canvas, c.path, c.modifiers);

        EXPECT_FALSE(doc.draft());
        if (!c.points) {
            EXPECT_TRUE(doc.annots().empty());
            EXPECT_TRUE(doc.undoStack().empty());
            continue;
        }
        ASSERT_EQ(doc.annots().size(), 1u);
        const Annot& made = doc.annots()[0];
        EXPECT_EQ(made.tool, c.tool);
        EXPECT_EQ(made.color, doc.color());
        EXPECT_EQ(made.width, 6);
        expectPoints(made.points, *c.points);
        EXPECT_EQ(doc.undoStack().size(), 1u);
        if (c.tool != AnnotTool::counter) {
            EXPECT_EQ(doc.selectedID(), made.id);
        }
    }
}

TEST_F(Canvas, NewShapesTakeTheToolsStyleAndCountersTheNextNumber)
{
    doc.setTool(AnnotTool::arrow);
    doc.setStyle(2);
    drag(&canvas, {{10, 10}, {60, 60}});
    ASSERT_EQ(doc.annots().size(), 1u);
    EXPECT_EQ(doc.annots()[0].style, 2);

    doc.setTool(AnnotTool::counter);
    drag(&canvas, {{100, 100}});
    drag(&canvas, {{150, 100}});
    ASSERT_EQ(doc.annots().size(), 3u);
    EXPECT_EQ(doc.annots()[1].number, 1);
    EXPECT_EQ(doc.annots()[2].number, 2);
}

TEST_F(Canvas, EraseSweepsTheAreaInsteadOfAddingAnAnnotation)
{
    QImage picture = plainPicture();
    for (int x = 60; x < 70; ++x)
        for (int y = 60; y < 70; ++y)
            picture.setPixelColor(x, y, Qt::black);
    doc.setBase(picture);
    doc.setTool(AnnotTool::erase);
    drag(&canvas, {{55, 55}, {75, 75}});
    finishBackgroundJobs();
    EXPECT_TRUE(doc.annots().empty());
    EXPECT_EQ(doc.undoStack().size(), 1u);
    EXPECT_GT(QColor(doc.base().pixel(65, 65)).lightness(), 200);
}

TEST_F(Canvas, SelectMovesDuplicatesAndDeselects)
{
    const Annot original = box({40, 40, 40, 30});
    doc.setAnnots({original});
    doc.setTool(AnnotTool::select);

    drag(&canvas, {{60, 55}, {70, 60}, {90, 75}});
    ASSERT_EQ(doc.annots().size(), 1u);
    expectPoints(doc.annots()[0].points, {{70, 60}, {110, 90}});
    EXPECT_EQ(doc.selectedID(), original.id);
    EXPECT_EQ(doc.undoStack().size(), 1u);

    // Alt-drag and Ctrl-drag leave the original in place and move a selected copy.
    for (Qt::KeyboardModifier key : {Qt::AltModifier, Qt::ControlModifier}) {
        doc.setAnnots({original});
        drag(&canvas, {{60, 55}, {60, 105}}, key);
        ASSERT_EQ(doc.annots().size(), 2u);
        EXPECT_EQ(doc.annots()[0], original);
        const Annot& copy = doc.annots()[1];
        EXPECT_NE(copy.id, original.id);
        expectPoints(copy.points, {{40, 90}, {80, 120}});
        EXPECT_EQ(doc.selectedID(), copy.id);
    }

    // A press on nothing clears the selection and the drag moves nothing.
    const std::vector<Annot> before = doc.annots();
    drag(&canvas, {{180, 10}, {100, 60}});
    EXPECT_FALSE(doc.selectedID());
    EXPECT_EQ(doc.annots(), before);
}

TEST_F(Canvas, DuplicatedCounterTakesTheNextFreeNumber)
{
    doc.setTool(AnnotTool::counter);
    drag(&canvas, {{40, 40}});
    doc.setTool(AnnotTool::select);
    drag(&canvas, {{40, 40}, {120, 40}}, Qt::AltModifier);
    ASSERT_EQ(doc.annots().size(), 2u);
    EXPECT_EQ(doc.annots()[0].number, 1);
    EXPECT_EQ(doc.annots()[1].number, 2);
}

TEST_F(Canvas, CropFrameIsClampedToTheImageAndDimsOutside)
{
    doc.setTool(AnnotTool::crop);
    drag(&canvas, {{150, 100}, {120, 80}, {-40, 400}});
    ASSERT_TRUE(doc.cropRect());
    EXPECT_EQ(*doc.cropRect(), QRectF(0, 100, 150, 50));
    EXPECT_TRUE(doc.annots().empty());
    EXPECT_TRUE(doc.undoStack().empty());

    const QImage shown = canvas.grab().toImage();
    EXPECT_LT(QColor(shown.pixel(100, 50)).lightness(), 130); // outside: dimmed white
    EXPECT_EQ(QColor(shown.pixel(100, 125)), QColor(Qt::white));

    doc.setCropRect(QRectF(60, 60, 0, 0));
    const QImage empty = canvas.grab().toImage();
    EXPECT_LT(QColor(empty.pixel(100, 125)).lightness(), 130);
}

TEST_F(Canvas, PickerTakesTheColourUnderThePressOnly)
{
    QImage picture = plainPicture();
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 100; ++x)
            picture.setPixelColor(x, y, QColor(0, 255, 0));
    doc.setBase(picture);
    doc.setTool(AnnotTool::picker);
    drag(&canvas, {{20, 20}, {150, 20}});
    EXPECT_EQ(doc.color(), (RGBA{0, 1, 0, 1}));
    EXPECT_TRUE(doc.annots().empty());
}

TEST_F(Canvas, PointsAreImagePixelsAtAnyZoom)
{
    EditorFixture retina(plainPicture(400, 300), 2);
    retina.session.setZoom(0.5);
    AnnotCanvas small(retina.session);
    EXPECT_EQ(small.size(), QSize(100, 75));
    EXPECT_EQ(small.toImage({10, 20}), QPointF(40, 80));
    EXPECT_EQ(small.toImage({-3, 500}), QPointF(0, 300));
    EXPECT_EQ(small.toImage({qQNaN(), 1}), QPointF(0, 4));
    EXPECT_DOUBLE_EQ(small.drawFactor(), 0.25);
}

TEST_F(Canvas, SelectionOutlineOnlyForAnAnnotationThatExists)
{
    const Annot a = box({40, 40, 100, 80});
    doc.setAnnots({a});
    const auto blueInColumn = [&](int x) {
        const QImage shown = canvas.grab().toImage();
        int blue = 0;
        for (int y = 30; y < 130; ++y) {
            const QColor c = shown.pixelColor(x, y);
            blue += c.blue() > c.red() + 60 ? 1 : 0;
        }
        return blue;
    };
    // Its bounds reach x 36 (the rectangle grown by its width); the outline lies 4 further out.
    doc.setSelectedID(a.id);
    EXPECT_GT(blueInColumn(32), 10);
    doc.setSelectedID(QUuid::createUuid());
    EXPECT_EQ(blueInColumn(32), 0);
}

// A blur dragged out on a picture shown smaller than its size: the preview is the blur
// at the screen's scale and looks like the final one there, and what the drag leaves
// flattens to exactly the pixels of the whole picture's blur.
TEST_F(Canvas, BlurDragPreviewsAtScreenScaleAndSettlesToTheFullBlur)
{
    QImage detailed(800, 500, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < detailed.height(); ++y)
        for (int x = 0; x < detailed.width(); ++x)
            detailed.setPixel(x, y, (x / 8 + y / 8) % 2 ? qRgb(250, 250, 250) : qRgb(20, 30, 200));
    EditorFixture large(detailed, 1);
    large.session.setZoom(0.25);
    AnnotCanvas small(large.session);
    small.show();
    ASSERT_EQ(small.size(), QSize(200, 125));
    large.doc.setTool(AnnotTool::blur);
    large.doc.setStyle(1);

    // The draft while the pointer is still down.
    sendMouse(&small, QEvent::MouseButtonPress, {20, 20});
    sendMouse(&small, QEvent::MouseMove, {120, 100});
    ASSERT_TRUE(large.doc.draft());
    const QImage preview = small.grab().toImage().convertToFormat(QImage::Format_RGB32);
    sendMouse(&small, QEvent::MouseButtonRelease, {120, 100});
    ASSERT_EQ(large.doc.annots().size(), 1u);
    const Annot blur = large.doc.annots().front();
    EXPECT_EQ(blur.rect(), QRectF(80, 80, 400, 320));

    const QImage pixelated = *ImageEffects::pixellate(detailed);
    const QImage blurred = *ImageEffects::blurred(detailed);
    const QImage expected = *AnnotRenderer::flatten(detailed, {blur}, &pixelated, &blurred);
    // Without a backdrop the exported picture is the flattened one.
    EXPECT_EQ(large.doc.exportImage()->convertToFormat(QImage::Format_RGB32),
        expected.convertToFormat(QImage::Format_RGB32));

    // Inside the blur, the preview and the final picture shown at that size agree closely;
    // the unblurred checks would differ by well over a hundred.
    const QImage shown
        = expected.scaled(small.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
              .convertToFormat(QImage::Format_RGB32);
    double difference = 0;
    int count = 0;
    for (int y = 30; y < 90; ++y)
        for (int x = 30; x < 110; ++x, ++count) {
            const QRgb a = preview.pixel(x, y);
            const QRgb b = shown.pixel(x, y);
            difference += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b))
                + std::abs(qBlue(a) - qBlue(b));
        }
    EXPECT_LT(difference / (3 * count), 6);
}
