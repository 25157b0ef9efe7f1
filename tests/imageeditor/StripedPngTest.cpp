#include "imagedoc/StripedPng.h"

#include <QBuffer>
#include <QColor>
#include <QImageReader>
#include <QPainter>
#include <gtest/gtest.h>

namespace
{
// Gradients, hard edges and translucent shapes, so that every filter byte and the
// alpha channel differ from row to row.
QImage fixture(int width, int height, bool translucent)
{
    QImage image(
        width, height, translucent ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelColor(x, y,
                QColor(x * 7 % 256, y * 13 % 256, (x ^ y) % 256,
                    translucent ? (x + 3 * y) % 256 : 255));
    return image;
}

QImage decoded(const QByteArray& png)
{
    QBuffer buffer;
    buffer.setData(png);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    return reader.read();
}
} // namespace

TEST(StripedPngTest, DecodesToTheSamePixelsWhateverTheStrips)
{
    struct Case {
        int width, height;
        bool translucent;
        int strips;
    };
    const Case cases[] = {
        {1, 1, false, 4}, // a single pixel: one strip
        {37, 300, false, 4}, // strips of unequal height
        {37, 300, true, 4}, // alpha written straight, not premultiplied
        {200, 129, true, 8}, // more strips asked for than rows allow
        {64, 640, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
            << c.width << "x" << c.height << " alpha " << c.translucent << " strips " << c.strips);
        const QImage source = fixture(c.width, c.height, c.translucent);
        const QImage back = decoded(StripedPng::encode(source, 0, c.strips));
        ASSERT_FALSE(back.isNull());
        EXPECT_EQ(back.hasAlphaChannel(), c.translucent);
        const QImage::Format common = QImage::Format_RGBA8888;
        EXPECT_EQ(back.convertToFormat(common), source.convertToFormat(common));
    }
}

TEST(StripedPngTest, CarriesTheResolutionAndRejectsANullPicture)
{
    const QImage back = decoded(StripedPng::encode(fixture(90, 200, false), 5669));
    EXPECT_EQ(back.dotsPerMeterX(), 5669);
    EXPECT_EQ(back.dotsPerMeterY(), 5669);
    EXPECT_TRUE(StripedPng::encode(QImage(), 5669).isEmpty());
}
