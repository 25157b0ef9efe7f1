#include "media/PixelBuffer.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace
{

PixelBuffer bufferOf(const QImage& image)
{
    auto buffer = PixelBuffer::fromImage(image);
    EXPECT_TRUE(buffer);
    return *buffer;
}

QImage filled(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

int changedPixels(const PixelBuffer& a, const PixelBuffer& b)
{
    int count = 0;
    for (qsizetype i = 0; i < a.data().size(); i += 4)
        count += a.data().mid(i, 4) != b.data().mid(i, 4);
    return count;
}

} // namespace

TEST(PixelBuffer, BytesArePackedPremultipliedRgbaFromTheTop)
{
    QImage image(3, 2, QImage::Format_ARGB32);
    image.fill(Qt::black);
    image.setPixel(2, 0, qRgba(255, 0, 0, 255));
    image.setPixel(1, 1, qRgba(200, 100, 50, 128));
    const PixelBuffer buffer = bufferOf(image);
    ASSERT_EQ(buffer.data().size(), 3 * 2 * 4);
    const auto byte
        = [&](int x, int y, int c) { return uchar(buffer.data()[(y * 3 + x) * 4 + c]); };
    EXPECT_EQ(byte(2, 0, 0), 255);
    EXPECT_EQ(byte(2, 0, 3), 255);
    EXPECT_NEAR(byte(1, 1, 0), 100, 1);
    EXPECT_NEAR(byte(1, 1, 1), 50, 1);
    EXPECT_EQ(byte(1, 1, 3), 128);
    EXPECT_FALSE(PixelBuffer::fromImage(QImage()));
}

TEST(PixelBuffer, ColorAtTruncatesAndClamps)
{
    QImage image = filled({20, 20}, Qt::black);
    image.setPixel(0, 10, qRgb(255, 0, 0));
    image.setPixel(2, 1, qRgb(0, 255, 0));
    image.setPixel(19, 19, qRgb(0, 0, 255));
    const PixelBuffer buffer = bufferOf(image);
    struct Case {
        QPointF point;
        RGBA colour;
    };
    const Case cases[] = {
        {{-5, 10.9}, {1, 0, 0, 1}},
        {{2.9, 1.99}, {0, 1, 0, 1}},
        {{400, 19.5}, {0, 0, 1, 1}},
        {{3, 1}, {0, 0, 0, 1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(buffer.color(c.point), c.colour) << c.point.x() << "," << c.point.y();
}

TEST(PixelBuffer, BorderColorStepsAlongWideEdges)
{
    // The rectangle's top and bottom rows alternate black (even x) and white (odd x); all
    // else is white. Sampling every second column from an even x sees only black there,
    // 106 black samples against 38 white; sampling every column would tip it to white.
    QImage image = filled({130, 40}, Qt::white);
    for (int x = 0; x < 130; x += 2) {
        image.setPixel(x, 5, qRgb(0, 0, 0));
        image.setPixel(x, 25, qRgb(0, 0, 0));
    }
    const PixelBuffer buffer = bufferOf(image);
    EXPECT_EQ(buffer.borderColor(QRectF(10, 5, 100, 20)), (RGBA{0, 0, 0, 1}));

    // A text line on a uniform background reads as that background.
    QImage line = filled({200, 60}, QColor(30, 60, 90));
    QPainter(&line).fillRect(30, 22, 140, 16, Qt::yellow);
    const RGBA background = bufferOf(line).borderColor(QRectF(20, 15, 160, 30));
    EXPECT_EQ(hexString(background), QStringLiteral("#1E3C5A"));
}

TEST(PixelBuffer, TextColorNeedsThreeDifferingSamples)
{
    // A 28 x 28 area samples every second pixel.
    const auto bufferWithRed = [](QColor background, int redSamples) {
        QImage image = filled({28, 28}, background);
        for (int i = 0; i < redSamples; ++i)
            image.setPixel(4 * i, 6, qRgb(255, 0, 0));
        image.setPixel(5, 5, qRgb(255, 0, 0)); // between grid points: never read
        return bufferOf(image);
    };
    const QRectF area(0, 0, 28, 28);
    const RGBA white{1, 1, 1, 1};
    const RGBA dark{0.1, 0.1, 0.1, 1};
    EXPECT_EQ(bufferWithRed(Qt::white, 2).textColor(area, white), (RGBA{0.08, 0.08, 0.08, 1}));
    EXPECT_EQ(bufferWithRed(Qt::white, 3).textColor(area, white), (RGBA{1, 0, 0, 1}));
    EXPECT_EQ(bufferWithRed(QColor(25, 25, 25), 0).textColor(area, dark), white);
    const QColor grey(140, 140, 140);
    EXPECT_EQ(bufferWithRed(grey, 0).textColor(area, RGBA{0.56, 0.56, 0.56, 1}),
        (RGBA{0.08, 0.08, 0.08, 1}));
    EXPECT_EQ(bufferWithRed(grey, 0).textColor(area, RGBA{0.54, 0.54, 0.54, 1}), white);
}

TEST(PixelBuffer, FillKeepsOnePixelBorderAndSkipsThinHoles)
{
    // Red holes in blue; the outermost row and column are green, so a fill that reached
    // them would change them too.
    QImage image = filled({20, 20}, Qt::blue);
    {
        QPainter painter(&image);
        painter.fillRect(0, 0, 20, 1, Qt::green);
        painter.fillRect(0, 0, 1, 20, Qt::green);
        painter.fillRect(1, 1, 3, 3, Qt::red);
        painter.fillRect(6, 6, 4, 4, Qt::red);
    }
    const PixelBuffer original = bufferOf(image);
    struct Case {
        const char* name;
        QRectF rect;
        int changed;
    };
    const Case cases[] = {
        {"touching the corner: pulled in to 3 x 3", QRectF(-2, -2, 6, 6), 9},
        {"two pixels wide", QRectF(6, 5, 2, 10), 0},
        {"fractional edges round outwards", QRectF(6.5, 6.5, 3, 3), 16},
    };
    for (const Case& c : cases) {
        PixelBuffer buffer = original;
        buffer.fill(c.rect);
        EXPECT_EQ(changedPixels(original, buffer), c.changed) << c.name;
    }
    PixelBuffer pulled = original;
    pulled.fill(QRectF(-2, -2, 6, 6));
    EXPECT_EQ(pulled.color({0, 0}), (RGBA{0, 1, 0, 1}));
}

TEST(PixelBuffer, FillReproducesAUniformSurroundAndLeavesCopiesAlone)
{
    const QColor colour(51, 153, 102);
    QImage image = filled({30, 30}, colour);
    QPainter(&image).fillRect(10, 10, 10, 10, Qt::white);
    PixelBuffer buffer = bufferOf(image);
    const PixelBuffer copy = buffer;
    const QImage wrapped = buffer.toImage();
    buffer.fill(QRectF(10, 10, 10, 10));
    for (int y = 10; y < 20; ++y) {
        for (int x = 10; x < 20; ++x) {
            const QColor c = buffer.color({double(x), double(y)}).toQColor();
            // Truncation may lose one step.
            EXPECT_NEAR(c.red(), 51, 1);
            EXPECT_NEAR(c.green(), 153, 1);
            EXPECT_NEAR(c.blue(), 102, 1);
        }
    }
    EXPECT_EQ(copy.color({15, 15}), (RGBA{1, 1, 1, 1}));
    EXPECT_EQ(wrapped.pixel(15, 15), qRgb(255, 255, 255));
    EXPECT_EQ(
        QColor(buffer.toImage().pixel(15, 15)).green(), buffer.color({15, 15}).toQColor().green());
}

TEST(PixelBuffer, MedianTakesTheUpperMiddle)
{
    EXPECT_EQ(median({3, 1, 2, 4}), 3);
    EXPECT_EQ(median({}), 0);
    EXPECT_EQ(median({5, -1, 2}), 2);
}
