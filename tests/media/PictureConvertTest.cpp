#include "media/PictureConvert.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <cstdlib>
#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

namespace
{
struct FrameDeleter {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
using Frame = std::unique_ptr<AVFrame, FrameDeleter>;

Frame picture(int w, int h, AVPixelFormat format = AV_PIX_FMT_YUV420P)
{
    Frame f(av_frame_alloc());
    f->format = format;
    f->width = w;
    f->height = h;
    EXPECT_EQ(av_frame_get_buffer(f.get(), 0), 0);
    return f;
}

bool convert(const QImage& image, AVFrame* out)
{
    return bgrxToYuv420(
        image.constBits(), int(image.bytesPerLine()), image.width(), image.height(), out);
}

int at(const AVFrame* f, int plane, int x, int y)
{
    return f->data[plane][y * f->linesize[plane] + x];
}

TEST(PictureConvertTest, FlatColoursGiveTheirStudioRangeValues)
{
    const struct {
        QColor colour;
        int y, u, v;
    } cases[] = {
        {Qt::black, 16, 128, 128},
        {Qt::white, 235, 128, 128},
        {Qt::red, 82, 90, 240},
        {Qt::green, 145, 54, 34},
        {Qt::blue, 41, 240, 110},
        {QColor(128, 128, 128), 126, 128, 128},
    };
    for (const auto& c : cases) {
        QImage image(4, 4, QImage::Format_ARGB32_Premultiplied);
        image.fill(c.colour);
        Frame out = picture(4, 4);
        ASSERT_TRUE(convert(image, out.get()));
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(at(out.get(), 0, i, 3 - i), c.y, 1) << c.colour.name().toStdString();
        EXPECT_NEAR(at(out.get(), 1, 1, 1), c.u, 1) << c.colour.name().toStdString();
        EXPECT_NEAR(at(out.get(), 2, 0, 1), c.v, 1) << c.colour.name().toStdString();
    }
}

// FFmpeg's own converter as the reference, on a smooth picture where the two ways of
// taking chroma from four pixels agree.
TEST(PictureConvertTest, MatchesFfmpegOnASmoothPicture)
{
    const int w = 320;
    const int h = 180;
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(x * 255 / w, y * 255 / h, (x + y) * 255 / (w + h)));
    Frame ours = picture(w, h);
    ASSERT_TRUE(convert(image, ours.get()));
    Frame theirs = picture(w, h);
    SwsContext* sws = sws_getContext(
        w, h, AV_PIX_FMT_BGRA, w, h, AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
    ASSERT_TRUE(sws);
    const uint8_t* in[] = {image.constBits(), nullptr, nullptr, nullptr};
    const int lines[] = {int(image.bytesPerLine()), 0, 0, 0};
    sws_scale(sws, in, lines, 0, h, theirs->data, theirs->linesize);
    sws_freeContext(sws);
    int worst = 0;
    for (int plane = 0; plane < 3; ++plane)
        for (int y = 0; y < (plane ? h / 2 : h); ++y)
            for (int x = 0; x < (plane ? w / 2 : w); ++x)
                worst = std::max(
                    worst, std::abs(at(ours.get(), plane, x, y) - at(theirs.get(), plane, x, y)));
    EXPECT_LE(worst, 2);
}

TEST(PictureConvertTest, OddSidesAndWrongFrames)
{
    // Blue with a red last column and a green last row: the odd edges carry their own
    // colour into the last chroma samples.
    QImage image(5, 3, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::blue);
    QPainter painter(&image);
    painter.fillRect(4, 0, 1, 2, Qt::red);
    painter.fillRect(0, 2, 5, 1, Qt::green);
    painter.end();
    Frame out = picture(5, 3);
    ASSERT_TRUE(convert(image, out.get()));
    EXPECT_NEAR(at(out.get(), 0, 4, 0), 82, 1);
    EXPECT_NEAR(at(out.get(), 0, 0, 2), 145, 1);
    EXPECT_NEAR(at(out.get(), 1, 2, 0), 90, 1);
    EXPECT_NEAR(at(out.get(), 2, 2, 0), 240, 1);
    EXPECT_NEAR(at(out.get(), 1, 0, 0), 240, 1);
    EXPECT_NEAR(at(out.get(), 2, 0, 1), 34, 1);

    Frame other = picture(4, 3);
    EXPECT_FALSE(convert(image, other.get()));
    Frame packed = picture(5, 3, AV_PIX_FMT_NV12);
    EXPECT_FALSE(convert(image, packed.get()));
    EXPECT_FALSE(bgrxToYuv420(nullptr, 20, 5, 3, out.get()));
}

} // namespace
