#include "media/PictureMemory.h"

#include <QImage>
#include <cstring>
#include <gtest/gtest.h>

TEST(PictureMemory, LinesAreAlignedAndPaddedForEveryWidth)
{
    for (int width : {1, 15, 16, 600, 602, 616, 1366, 1918, 1920, 3840}) {
        const QImage image = pictureMemory::image({width, 3}, QImage::Format_RGB32);
        ASSERT_FALSE(image.isNull()) << width;
        EXPECT_EQ(image.bytesPerLine() % 64, 0) << width;
        EXPECT_GE(image.bytesPerLine(), qsizetype(width) * 4 + 64) << width;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(image.constBits()) % 64, 0u) << width;
        EXPECT_TRUE(pictureMemory::fitsWriter(image)) << width;
    }
    EXPECT_TRUE(pictureMemory::image({0, 4}, QImage::Format_RGB32).isNull());
    EXPECT_TRUE(pictureMemory::image({4, 4}, QImage::Format_RGB888).isNull());
}

TEST(PictureMemory, OnlyUnsharedPaddedImagesAreWrittenInto)
{
    // Qt's own memory has lines of exactly width × 4 bytes.
    EXPECT_FALSE(pictureMemory::fitsWriter(QImage(600, 4, QImage::Format_RGB32)));
    EXPECT_FALSE(pictureMemory::fitsWriter(QImage(640, 4, QImage::Format_RGB32)));
    QImage image = pictureMemory::image({600, 4}, QImage::Format_RGB32);
    const QImage held = image;
    EXPECT_FALSE(pictureMemory::fitsWriter(image));
    // A copy is Qt's memory again.
    EXPECT_FALSE(pictureMemory::fitsWriter(held.copy()));
}

TEST(PictureMemory, AWritePastThePaddingIsCaughtWhenTheMemoryIsReleased)
{
    const int before = pictureMemory::overruns();
    {
        QImage image = pictureMemory::image({600, 2}, QImage::Format_RGB32);
        // Within the padding of the last line: allowed.
        uchar* last = image.bits() + image.bytesPerLine();
        std::memset(last, 0, size_t(image.bytesPerLine()));
    }
    EXPECT_EQ(pictureMemory::overruns(), before);
    {
        QImage image = pictureMemory::image({600, 2}, QImage::Format_RGB32);
        uchar* last = image.bits() + image.bytesPerLine();
        std::memset(last, 0, size_t(image.bytesPerLine()) + 8);
    }
    EXPECT_EQ(pictureMemory::overruns(), before + 1);
}
