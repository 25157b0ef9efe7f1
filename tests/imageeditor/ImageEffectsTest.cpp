#include "imagedoc/ImageEffects.h"

#include "RenderProbe.h"

using namespace probe;

TEST(ImageEffects, PixellateFillsEachBlockWithItsMean)
{
    // 900 wide: blocks of 10; 1800 wide: blocks of 20.
    for (int width : {300, 1800}) {
        const QImage base = gradientBase(width, 64);
        const QImage out = *ImageEffects::pixellate(base);
        const int block = int(ImageEffects::pixellateBlock(width));
        EXPECT_EQ(block, width == 1800 ? 20 : 10);
        ASSERT_EQ(out.size(), base.size());
        for (int by = 0; by + block <= 64; by += block) {
            for (int bx = 0; bx < width; bx += block) {
                const QRgb first = out.pixel(bx, by);
                for (int y = by; y < by + block; ++y)
                    for (int x = bx; x < std::min(width, bx + block); ++x)
                        ASSERT_EQ(out.pixel(x, y), first) << width << ": " << x << ", " << y;
            }
        }
        // The mean of a red ramp over one block is its middle.
        EXPECT_NEAR(qRed(out.pixel(block, 0)), qRed(base.pixel(block + block / 2, 0)), 1);
        EXPECT_NE(out.pixel(0, 0), out.pixel(block, 0));
    }
    EXPECT_FALSE(ImageEffects::pixellate(QImage()).has_value());
}

TEST(ImageEffects, BlurSpreadsLikeAGaussianAndKeepsEdges)
{
    // A white square on black: the profile across its edge follows the Gaussian's integral.
    QImage image = plainBase(qRgb(0, 0, 0), 400, 400);
    for (int y = 100; y < 300; ++y)
        for (int x = 100; x < 300; ++x)
            image.setPixel(x, y, qRgb(255, 255, 255));
    const QImage out = *ImageEffects::blurred(image);
    const double sigma = ImageEffects::blurSigma(400); // 8
    EXPECT_EQ(sigma, 8);
    EXPECT_NEAR(qRed(out.pixel(100, 200)), 128, 8); // on the edge: half
    EXPECT_NEAR(qRed(out.pixel(100 + 8, 200)), 0.841 * 255, 8); // one sigma in
    EXPECT_NEAR(qRed(out.pixel(100 - 8, 200)), 0.159 * 255, 8); // one sigma out
    EXPECT_NEAR(qRed(out.pixel(100 + 24, 200)), 255, 3); // three sigmas in
    EXPECT_NEAR(qGreen(out.pixel(200, 100)), 128, 8); // the same down columns

    // Extended edges: a plain picture stays plain to its borders.
    const QImage plain = plainBase(qRgb(90, 140, 200), 300, 100);
    const QImage plainOut = *ImageEffects::blurred(plain);
    EXPECT_TRUE(pixelNear(plainOut, 0, 0, qRgb(90, 140, 200), 1));
    EXPECT_TRUE(pixelNear(plainOut, 299, 99, qRgb(90, 140, 200), 1));
    EXPECT_EQ(ImageEffects::blurSigma(2200), 20);
    EXPECT_FALSE(ImageEffects::blurred(QImage()).has_value());
}
