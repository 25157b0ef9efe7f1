// The export zooms a frame that shows nothing but a zoom on its decoded planes; what it
// writes must be the picture the renderer draws.
#include "media/FFmpegHandles.h"
#include "media/PictureConvert.h"
#include "media/YuvZoom.h"
#include "video/FrameRenderer.h"

#include <QPainter>
#include <QRandomGenerator>
#include <cmath>
#include <gtest/gtest.h>

namespace
{

ff::Frame planes(QSize size)
{
    ff::Frame f(av_frame_alloc());
    f->format = AV_PIX_FMT_YUV420P;
    f->width = size.width();
    f->height = size.height();
    EXPECT_EQ(av_frame_get_buffer(f.get(), 0), 0);
    return f;
}

ff::Frame toPlanes(const QImage& image)
{
    ff::Frame f = planes(image.size());
    EXPECT_TRUE(bgrxToYuv420(
        image.constBits(), int(image.bytesPerLine()), image.width(), image.height(), f.get()));
    return f;
}

struct Difference {
    int largest = 0;
    double mean = 0;
};

Difference compare(const AVFrame* a, const AVFrame* b, int plane)
{
    const int w = plane ? (a->width + 1) / 2 : a->width;
    const int h = plane ? (a->height + 1) / 2 : a->height;
    Difference d;
    double sum = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int e = std::abs(a->data[plane][y * a->linesize[plane] + x]
                - b->data[plane][y * b->linesize[plane] + x]);
            d.largest = std::max(d.largest, e);
            sum += e;
        }
    d.mean = sum / (w * h);
    return d;
}

// Noise, where a shift of a fraction of a pixel changes every value; and broad soft
// shapes, where the colour planes can be compared despite their lower resolution.
QImage noise(QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    QRandomGenerator random(11);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = random.generate() | 0xff000000u;
    }
    return image;
}

QImage shapes(QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    QLinearGradient across(0, 0, size.width(), size.height());
    across.setColorAt(0, QColor(30, 120, 220));
    across.setColorAt(1, QColor(240, 200, 40));
    painter.fillRect(image.rect(), across);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(200, 30, 60));
    painter.drawEllipse(
        QRectF(size.width() * 0.2, size.height() * 0.3, size.width() * 0.35, size.height() * 0.4));
    return image;
}

} // namespace

TEST(ZoomedPlanesTest, ZoomOnThePlanesMatchesTheRenderer)
{
    const QSize size(320, 240);
    Segment zoom = Segment::make(SegmentKind::zoom, 1, 3);
    zoom.scale = 1.8;
    Segment corner = zoom;
    corner.center = {0.95, 0.05};
    corner.scale = 3;
    // Fully zoomed in, easing in (a window at fractions of a pixel) and in a corner.
    const struct {
        Segment zoom;
        double t;
    } cases[] = {{zoom, 2}, {zoom, 1.17}, {corner, 2.9}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        const VideoEdit edit{{c.zoom}, {}, false};
        const std::optional<QRectF> window = FrameRenderer::zoomOnly(edit, c.t, size);
        ASSERT_TRUE(window);
        FrameRenderer fx;
        for (const QImage& picture : {noise(size), shapes(size)}) {
            const ff::Frame drawn = toPlanes(fx.render(picture, edit, c.t));
            const ff::Frame zoomed = planes(size);
            ASSERT_TRUE(zoomYuv420(toPlanes(picture).get(), *window, zoomed.get()));
            // Brightness is linear in the colours, so scaling it before or after the
            // conversion differs by rounding only; on noise, a window off by a tenth of a
            // pixel would differ by tens.
            EXPECT_LE(compare(zoomed.get(), drawn.get(), 0).largest, 3);
            EXPECT_LT(compare(zoomed.get(), drawn.get(), 0).mean, 1.2);
        }
        const QImage soft = shapes(size);
        const ff::Frame drawn = toPlanes(fx.render(soft, edit, c.t));
        const ff::Frame zoomed = planes(size);
        ASSERT_TRUE(zoomYuv420(toPlanes(soft).get(), *window, zoomed.get()));
        for (int plane : {1, 2})
            EXPECT_LT(compare(zoomed.get(), drawn.get(), plane).mean, 1.0) << plane;
    }
}

// A picture brought down to the export's box on the way: the same part, at the box's size.
TEST(ZoomedPlanesTest, ZoomsIntoAnyOutputSizeAndRefusesWhatItCannotRead)
{
    const QImage soft = shapes({320, 240});
    const ff::Frame source = toPlanes(soft);
    const QRectF window(40, 30, 160, 120);
    const ff::Frame small = planes({160, 120});
    ASSERT_TRUE(zoomYuv420(source.get(), window, small.get()));
    const ff::Frame expected = toPlanes(soft.copy(window.toRect()));
    for (int plane : {0, 1, 2})
        EXPECT_LE(compare(small.get(), expected.get(), plane).largest, 1) << plane;

    ff::Frame rgb(av_frame_alloc());
    rgb->format = AV_PIX_FMT_BGRA;
    rgb->width = 320;
    rgb->height = 240;
    ASSERT_EQ(av_frame_get_buffer(rgb.get(), 0), 0);
    EXPECT_FALSE(zoomYuv420(rgb.get(), window, small.get()));
    EXPECT_FALSE(zoomYuv420(source.get(), QRectF(10, 10, 0, 20), small.get()));
}
