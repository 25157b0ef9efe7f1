#include "media/GaussianBlur.h"

#include <QImage>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace
{

// The blur as defined, one pixel at a time: three running means of odd widths whose
// variance adds up to sigma², beyond the edges the edge pixel, each mean rounded to the
// nearest byte.
std::vector<int> definedBlur(std::vector<int> values, int w, int h, int channels, double sigma)
{
    const double ideal = std::sqrt(4 * sigma * sigma + 1);
    int lower = int(std::floor(ideal));
    if (lower % 2 == 0)
        --lower;
    lower = std::max(lower, 1);
    const long smaller = std::lround(
        (12 * sigma * sigma - 3 * lower * lower - 12 * lower - 9) / (-4.0 * lower - 4));
    for (int pass = 0; pass < 3; ++pass) {
        const int radius = ((pass < smaller ? lower : lower + 2) - 1) / 2;
        const int size = 2 * radius + 1;
        for (const bool rows : {true, false}) {
            std::vector<int> out(values.size());
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    for (int c = 0; c < channels; ++c) {
                        int sum = 0;
                        for (int k = -radius; k <= radius; ++k) {
                            const int sx = rows ? std::clamp(x + k, 0, w - 1) : x;
                            const int sy = rows ? y : std::clamp(y + k, 0, h - 1);
                            sum += values[(size_t(sy) * w + sx) * channels + c];
                        }
                        out[(size_t(y) * w + x) * channels + c] = (2 * sum + size) / (2 * size);
                    }
            values = out;
        }
    }
    return values;
}

} // namespace

// Pictures wide and narrow, taller and shorter than the blur reaches, in colour and as a
// coverage mask: every byte as the definition has it.
TEST(GaussianBlur, MatchesItsDefinitionByteForByte)
{
    struct Case {
        int w, h;
        double sigma;
        QImage::Format format;
    };
    const std::vector<Case> cases = {
        {37, 23, 2.2, QImage::Format_ARGB32_Premultiplied},
        {9, 40, 6.0, QImage::Format_ARGB32_Premultiplied},
        {40, 3, 4.5, QImage::Format_ARGB32_Premultiplied},
        {1, 1, 3.0, QImage::Format_ARGB32_Premultiplied},
        {51, 29, 5.0, QImage::Format_Alpha8},
        {6, 33, 9.0, QImage::Format_Alpha8},
    };
    for (const Case& c : cases) {
        QImage image(c.w, c.h, c.format);
        const int channels = c.format == QImage::Format_Alpha8 ? 1 : 4;
        std::vector<int> values;
        for (int y = 0; y < c.h; ++y) {
            uchar* line = image.scanLine(y);
            for (int i = 0; i < c.w * channels; ++i) {
                // Premultiplied colour never exceeds its alpha, the last byte in memory here.
                const int alpha = (y * 13 + i / channels * 7) % 256;
                const int value
                    = (channels == 4 && i % 4 != 3) ? (i * 29 + y * 53) % (alpha + 1) : alpha;
                line[i] = uchar(value);
                values.push_back(value);
            }
        }
        gaussianBlurInPlace(image, c.sigma);
        const std::vector<int> expected = definedBlur(values, c.w, c.h, channels, c.sigma);
        int mismatches = 0;
        for (int y = 0; y < c.h; ++y)
            for (int i = 0; i < c.w * channels; ++i)
                mismatches += image.constScanLine(y)[i] != expected[size_t(y) * c.w * channels + i];
        EXPECT_EQ(mismatches, 0) << c.w << "x" << c.h << " sigma " << c.sigma;
    }
}
