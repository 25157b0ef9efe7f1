#include "video/FrameRenderer.h"

#include "VideoDocFixture.h"
#include "video/FrameEffects.h"

#include <QPainter>
#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <set>

namespace
{

// Noise, so that any resample, blur or shift shows up as changed pixels.
QImage noise(int w, int h, quint32 seed = 7)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    QRandomGenerator random(seed);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = random.generate() | 0xff000000u;
    }
    return image;
}

// Four flat quadrants: red top left, green top right, blue bottom left, white bottom right.
QImage quadrants(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.fillRect(0, 0, w / 2, h / 2, Qt::red);
    painter.fillRect(w / 2, 0, w - w / 2, h / 2, Qt::green);
    painter.fillRect(0, h / 2, w / 2, h - h / 2, Qt::blue);
    painter.fillRect(w / 2, h / 2, w - w / 2, h - h / 2, Qt::white);
    return image;
}

Segment segment(SegmentKind kind, double start, double end)
{
    Segment s;
    s.kind = kind;
    s.start = start;
    s.end = end;
    return s;
}

Segment blurSegment(QRectF rect, int style, double start = 0, double end = 10)
{
    Segment s = segment(SegmentKind::blur, start, end);
    s.rect = rect;
    s.blurStyle = style;
    return s;
}

// Rows in which any pixel differs.
std::vector<int> changedRows(const QImage& a, const QImage& b)
{
    std::vector<int> rows;
    for (int y = 0; y < a.height(); ++y)
        if (std::memcmp(a.constScanLine(y), b.constScanLine(y), size_t(a.bytesPerLine())) != 0)
            rows.push_back(y);
    return rows;
}

// The bounding box of the pixels that differ.
QRect changedBox(const QImage& a, const QImage& b)
{
    QRect box;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                box |= QRect(x, y, 1, 1);
    return box;
}

} // namespace

TEST(FrameRendererTest, ZoomEasesInHoldsAndEasesOut)
{
    struct Case {
        double start, end, t, factor;
    };
    const Case cases[] = {
        {0, 3, 0, 1}, // invisible at its start
        {0, 3, 0.225, 1.5}, // half way up the ramp; smoothstep(0.5) = 0.5
        {0, 3, 0.45, 2}, // full from 0.45 s
        {0, 3, 1.7, 2}, //
        {0, 3, 2.55, 2}, // until 0.45 s before the end
        {0, 3, 2.775, 1.5}, //
        {0, 3, 3, 1}, // gone at its end
        {0, 3, 3.01, 1}, // and after it
        {0, 0.5, 0.125, 1.5}, // a short zoom ramps over half its length each way
        {0, 0.5, 0.2, 1 + 0.8 * 0.8 * (3 - 1.6)},
        {0, 0.5, 0.25, 2}, // and is full only at its midpoint
        {2, 2, 2, 1}, // a zoom of no length never zooms (no 0 / 0)
    };
    for (const Case& c : cases) {
        const FrameRenderer::Zoom z
            = FrameRenderer::zoom({segment(SegmentKind::zoom, c.start, c.end)}, c.t);
        EXPECT_NEAR(z.factor, c.factor, 1e-9) << c.start << "-" << c.end << " at " << c.t;
        EXPECT_TRUE(std::isfinite(z.focus.x()) && std::isfinite(z.focus.y()));
    }
}

TEST(FrameRendererTest, ZoomFocusStaysInsideTheFrameAndTheFirstZoomWins)
{
    Segment corner = segment(SegmentKind::zoom, 0, 4);
    corner.center = {0, 1};
    Segment later = segment(SegmentKind::zoom, 0, 4);
    later.scale = 4;
    const FrameRenderer::Zoom z
        = FrameRenderer::zoom({segment(SegmentKind::blur, 0, 4), corner, later}, 2);
    EXPECT_DOUBLE_EQ(z.factor, 2);
    EXPECT_DOUBLE_EQ(z.focus.x(), 0.25);
    EXPECT_DOUBLE_EQ(z.focus.y(), 0.75);
    EXPECT_DOUBLE_EQ(FrameRenderer::zoom({later, corner}, 2).factor, 4);
}

TEST(FrameRendererTest, FullZoomOnTheTopLeftShowsTheTopLeftQuarter)
{
    FrameRenderer fx;
    Segment zoom = segment(SegmentKind::zoom, 0, 3);
    zoom.center = {0, 0};
    const QImage source = quadrants(320, 180);
    const QImage out = fx.render(source, {{zoom}, {}, false}, 1.5);
    ASSERT_EQ(out.size(), source.size());
    // The top-left quarter fills the frame: red everywhere, bar the blended last pixels.
    for (QPoint p :
        {QPoint(0, 0), QPoint(318, 0), QPoint(0, 178), QPoint(160, 90), QPoint(318, 178)})
        EXPECT_EQ(out.pixel(p), QColor(Qt::red).rgb()) << p.x() << "," << p.y();

    // At its start and end the frame is untouched, not resampled.
    EXPECT_EQ(fx.render(source, {{zoom}, {}, false}, 0), source);
    EXPECT_EQ(fx.render(source, {{zoom}, {}, false}, 3), source);
}

TEST(FrameRendererTest, AreaSizesFollowTheFrameWidth)
{
    EXPECT_DOUBLE_EQ(pixellateCell(480), 10);
    EXPECT_DOUBLE_EQ(blurSigma(480), 10);
    EXPECT_DOUBLE_EQ(pixellateCell(1920), 32);
    EXPECT_NEAR(blurSigma(1920), 27.43, 0.01);
}

TEST(FrameRendererTest, BlurAreasChangeOnlyTheirPixels)
{
    const QImage source = noise(480, 270);
    // x 0.1…0.4 → 48…192, y 0.2…0.5 → 54…135, counted from the top.
    const QRectF rect(0.1, 0.2, 0.3, 0.3);
    for (int style : {0, 1, 2, 9}) {
        FrameRenderer fx;
        const QImage out = fx.render(source, {{blurSegment(rect, style)}, {}, false}, 5);
        EXPECT_EQ(changedBox(source, out), QRect(48, 54, 144, 81)) << "style " << style;
    }
}

TEST(FrameRendererTest, EachStyleFillsItsAreaItsOwnWay)
{
    const QImage source = noise(480, 270);
    const QRectF rect(0.1, 0.2, 0.3, 0.3);
    FrameRenderer fx;

    const QImage box = fx.render(source, {{blurSegment(rect, 2)}, {}, false}, 5);
    const QRgb dark = QColor::fromRgbF(0.06f, 0.06f, 0.07f).rgb();
    for (QPoint p : {QPoint(48, 54), QPoint(191, 134), QPoint(100, 100)})
        EXPECT_EQ(box.pixel(p), dark);

    // 10-pixel cells anchored at the frame's corner: one colour per cell, the cell's mean.
    const QImage cells = fx.render(source, {{blurSegment(rect, 0)}, {}, false}, 5);
    for (int y = 60; y < 70; ++y)
        for (int x = 50; x < 60; ++x)
            ASSERT_EQ(cells.pixel(x, y), cells.pixel(50, 60));
    EXPECT_NE(cells.pixel(59, 60), cells.pixel(60, 60));
    // A cell the area cuts takes the mean of the whole cell, not of the cut part.
    int sum = 0;
    for (int y = 50; y < 60; ++y)
        for (int x = 40; x < 50; ++x)
            sum += qRed(source.pixel(x, y));
    EXPECT_NEAR(qRed(cells.pixel(48, 54)), sum / 100.0, 0.51);

    // Noise blurred with sigma 10 is nearly flat: neighbours differ by a level or two.
    const QImage soft = fx.render(source, {{blurSegment(rect, 1)}, {}, false}, 5);
    EXPECT_LE(std::abs(qGreen(soft.pixel(100, 100)) - qGreen(soft.pixel(101, 100))), 2);
    EXPECT_NEAR(qGreen(soft.pixel(100, 100)), 127, 12);
}

TEST(FrameRendererTest, AnAreaAtTheTopOfTheSourceIsAtTheTopOfTheFrame)
{
    const QImage source = noise(200, 100);
    FrameRenderer fx;
    const QImage out = fx.render(source, {{blurSegment({0, 0, 1, 0.2}, 2)}, {}, false}, 1);
    const std::vector<int> rows = changedRows(source, out);
    ASSERT_EQ(rows.size(), 20u);
    EXPECT_EQ(rows.front(), 0);
    EXPECT_EQ(rows.back(), 19);
    EXPECT_EQ(toImageRect({10, 70, 5, 30}, 100), QRectF(10, 0, 5, 30));
}

TEST(FrameRendererTest, AreasOutsideTheFrameAreClippedOrSkipped)
{
    const QImage source = noise(200, 100);
    struct Case {
        QRectF rect;
        QRect changed;
    };
    const Case cases[] = {
        {{0.9, 0.5, 0.3, 0.2}, QRect(180, 50, 20, 20)}, // partly outside: the inside part
        {{-0.5, -0.5, 0.6, 0.6}, QRect(0, 0, 20, 10)},
        {{1.2, 0.5, 0.3, 0.2}, QRect()}, // wholly outside
        {{0.995, 0.5, 0.3, 0.2}, QRect()}, // 1 pixel wide once clipped
        {{0.3, 0.5, 0, 0.2}, QRect()}, // no width
    };
    FrameRenderer fx;
    for (const Case& c : cases) {
        const QImage out = fx.render(source, {{blurSegment(c.rect, 2)}, {}, false}, 1);
        EXPECT_EQ(changedBox(source, out), c.changed) << c.rect.x() << "," << c.rect.y();
    }
}

TEST(FrameRendererTest, BlurIsActiveFromItsStartToItsEndInclusive)
{
    const QImage source = noise(200, 100);
    FrameRenderer fx;
    const Segment s = blurSegment({0.2, 0.2, 0.3, 0.3}, 2, 1, 2);
    for (double t : {1.0, 1.5, 2.0})
        EXPECT_NE(fx.render(source, {{s}, {}, false}, t), source) << t;
    for (double t : {0.99, 2.01})
        EXPECT_EQ(fx.render(source, {{s}, {}, false}, t), source) << t;
}

TEST(FrameRendererTest, LaterAreasWorkOnWhatEarlierOnesLeft)
{
    const QImage source = noise(480, 270);
    FrameRenderer fx;
    const Segment soft = blurSegment({0.1, 0.1, 0.4, 0.4}, 1);
    const Segment cells = blurSegment({0.3, 0.3, 0.4, 0.4}, 0);
    const QImage both = fx.render(source, {{soft, cells}, {}, false}, 1);
    // The overlap shows the cells of the blurred picture; the other order differs.
    const QImage blurredFirst = fx.render(source, {{soft}, {}, false}, 1);
    const QImage thenCells = fx.render(blurredFirst, {{cells}, {}, false}, 1);
    EXPECT_EQ(both, thenCells);
    EXPECT_NE(both, fx.render(source, {{cells, soft}, {}, false}, 1));
}

TEST(FrameRendererTest, RawSkipsTheZoomButKeepsTheAreas)
{
    const QImage source = quadrants(320, 180);
    Segment zoom = segment(SegmentKind::zoom, 0, 3);
    zoom.center = {0, 0};
    FrameRenderer fx;
    const QImage out
        = fx.render(source, {{zoom, blurSegment({0.75, 0.75, 0.25, 0.25}, 2)}, {}, true}, 1.5);
    EXPECT_EQ(out.pixel(10, 10), QColor(Qt::red).rgb());
    EXPECT_EQ(out.pixel(310, 10), QColor(Qt::green).rgb());
    EXPECT_EQ(out.pixel(310, 170), QColor::fromRgbF(0.06f, 0.06f, 0.07f).rgb());
}

TEST_F(VideoDocTest, ThePreviewRendererGetsEveryEdit)
{
    add(SegmentKind::blur, 1, 2);
    EXPECT_EQ(doc->fx()->edit().segments, doc->segments());
    Backdrop on;
    on.enabled = true;
    doc->setBackdrop(on);
    EXPECT_EQ(doc->fx()->edit().backdrop, on);
}

// The export hands frames the renderer would leave alone straight to the encoder, so the
// answer must never be "unchanged" for a frame the renderer changes; and it zooms frames
// on its own only where nothing but the zoom is drawn.
TEST(FrameRendererTest, ChangesFrameAnswersForEveryEffect)
{
    const QImage source = noise(160, 90);
    Segment zoom = segment(SegmentKind::zoom, 1, 3);
    zoom.scale = 2;
    Segment title = segment(SegmentKind::title, 1, 2);
    title.text = QStringLiteral("Hi");
    Segment untitled = segment(SegmentKind::title, 1, 2);
    Backdrop backdrop;
    backdrop.enabled = true;
    const struct {
        VideoEdit edit;
        double t;
        bool changes;
        bool onlyZooms;
    } cases[] = {
        {{{zoom}, {}, false}, 0.5, false, false},
        {{{zoom}, {}, false}, 2.0, true, true},
        {{{zoom}, {}, false}, 1.1, true, true},
        {{{zoom}, {}, true}, 2.0, false, false},
        {{{zoom, title}, {}, false}, 1.5, true, false},
        {{{zoom, title}, {}, false}, 2.5, true, true},
        {{{zoom, blurSegment({0.1, 0.1, 0.3, 0.3}, 0, 1, 2)}, {}, false}, 1.5, true, false},
        {{{zoom}, backdrop, false}, 2.0, true, false},
        {{{blurSegment({0.1, 0.1, 0.3, 0.3}, 0, 1, 2)}, {}, false}, 1.5, true, false},
        {{{blurSegment({0.1, 0.1, 0.3, 0.3}, 0, 1, 2)}, {}, true}, 1.5, true, false},
        {{{blurSegment({0.1, 0.1, 0.3, 0.3}, 0, 1, 2)}, {}, false}, 2.5, false, false},
        {{{blurSegment({0.1, 0.1, 0, 0}, 0, 1, 2)}, {}, false}, 1.5, false, false},
        {{{title}, {}, false}, 1.5, true, false},
        {{{title}, {}, false}, 0.5, false, false},
        {{{untitled}, {}, false}, 1.5, false, false},
        {{{segment(SegmentKind::cut, 0, 5), segment(SegmentKind::speed, 0, 5)}, {}, false}, 1,
            false, false},
        {{{}, backdrop, false}, 4.0, true, false},
    };
    for (const auto& c : cases) {
        FrameRenderer fx;
        const bool rendered = fx.render(source, c.edit, c.t) != source;
        EXPECT_EQ(FrameRenderer::changesFrame(c.edit, c.t), c.changes) << c.t;
        EXPECT_EQ(rendered, c.changes) << c.t;
        EXPECT_EQ(FrameRenderer::zoomOnly(c.edit, c.t, source.size()).has_value(), c.onlyZooms)
            << c.t;
    }
}

// Results are drawn into buffers the rendering thread keeps: one still held by whoever
// rendered it (a preview shows it) stays as it was, and one let go is drawn into again
// rather than allocated afresh. An RGB32 frame's result does not depend on its memory.
TEST(FrameRendererTest, HeldResultsStayAndLetGoBuffersAreReused)
{
    Segment zoom = segment(SegmentKind::zoom, 0, 10);
    zoom.scale = 2;
    Segment title = segment(SegmentKind::title, 0, 10);
    title.text = QStringLiteral("Hi");
    Backdrop backdrop;
    backdrop.enabled = true;
    const VideoEdit edits[] = {
        {{zoom}, {}, false},
        {{}, backdrop, false},
        {{blurSegment({0.1, 0.1, 0.3, 0.3}, 0)}, {}, false},
        {{title}, {}, false},
        {{zoom, title, blurSegment({0.1, 0.1, 0.3, 0.3}, 1)}, {}, false},
    };
    const QImage first = noise(160, 90, 1);
    const QImage second = noise(160, 90, 2);
    for (size_t i = 0; i < std::size(edits); ++i) {
        SCOPED_TRACE(i);
        FrameRenderer fx;
        const QImage held = fx.render(first, edits[i], 5);
        const QImage expected = held.copy();
        const QImage next = fx.render(second, edits[i], 5);
        ASSERT_FALSE(next.isNull());
        EXPECT_EQ(held, expected);
        EXPECT_NE(next, held);
        EXPECT_NE(next.constBits(), held.constBits());

        std::set<const uchar*> buffers;
        for (int n = 0; n < 4; ++n)
            buffers.insert(fx.render(n % 2 ? first : second, edits[i], 5).constBits());
        EXPECT_EQ(buffers.size(), 1u);

        QImage fromRgb32;
        {
            QImage frame = first.convertToFormat(QImage::Format_RGB32);
            fromRgb32 = fx.render(frame, edits[i], 5);
            frame.fill(Qt::black);
        }
        EXPECT_EQ(fromRgb32.format(), QImage::Format_ARGB32_Premultiplied);
        EXPECT_EQ(fromRgb32, expected);
    }
    // Nothing drawn: the frame itself, in the renderer's format, kept after the frame goes.
    FrameRenderer fx;
    QImage untouched;
    {
        QImage frame = first.convertToFormat(QImage::Format_RGB32);
        untouched = fx.render(frame, {{zoom}, {}, true}, 5);
        frame.fill(Qt::black);
    }
    EXPECT_EQ(untouched.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(untouched, first);
}
