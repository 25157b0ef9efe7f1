#include "imagedoc/ImageEffects.h"

#include "media/GaussianBlur.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

double ImageEffects::pixellateBlock(int imageWidth)
{
    return std::max(10.0, imageWidth / 90.0);
}

double ImageEffects::blurSigma(int imageWidth)
{
    return std::max(8.0, imageWidth / 110.0);
}

std::optional<QImage> ImageEffects::blurred(const QImage& image)
{
    if (image.isNull())
        return std::nullopt;
    QImage copy = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (copy.isNull())
        return std::nullopt;
    gaussianBlurInPlace(copy, blurSigma(image.width()));
    return copy;
}

std::optional<QImage> ImageEffects::pixellate(const QImage& image)
{
    if (image.isNull())
        return std::nullopt;
    QImage copy = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (copy.isNull())
        return std::nullopt;
    const int w = copy.width();
    const int h = copy.height();
    const double block = pixellateBlock(w);
    const int columns = int(std::ceil(w / block));
    std::vector<int> columnOf(w);
    for (int x = 0; x < w; ++x)
        columnOf[x] = std::min(int(x / block), columns - 1);
    std::vector<uint64_t> sums(size_t(columns) * 4);
    std::vector<uint32_t> counts(columns);
    for (int top = 0; top < h;) {
        int bottom = top;
        const int band = int(top / block);
        while (bottom < h && int(bottom / block) == band)
            ++bottom;
        std::fill(sums.begin(), sums.end(), 0);
        std::fill(counts.begin(), counts.end(), 0);
        for (int y = top; y < bottom; ++y) {
            const uint8_t* row = copy.constScanLine(y);
            for (int x = 0; x < w; ++x) {
                uint64_t* s = &sums[size_t(columnOf[x]) * 4];
                for (int c = 0; c < 4; ++c)
                    s[c] += row[x * 4 + c];
                ++counts[columnOf[x]];
            }
        }
        std::vector<uint8_t> means(size_t(columns) * 4);
        for (int b = 0; b < columns; ++b)
            for (int c = 0; c < 4; ++c)
                means[size_t(b) * 4 + c]
                    = uint8_t((sums[size_t(b) * 4 + c] + counts[b] / 2) / counts[b]);
        for (int y = top; y < bottom; ++y) {
            uint8_t* row = copy.scanLine(y);
            for (int x = 0; x < w; ++x)
                std::copy_n(&means[size_t(columnOf[x]) * 4], 4, row + x * 4);
        }
        top = bottom;
    }
    return copy;
}

void ImageEffects::blendHole(QImage& image, const QRectF& rect)
{
    if (image.depth() != 32)
        return;
    const QRect hole
        = rect.toAlignedRect().intersected(QRect(1, 1, image.width() - 2, image.height() - 2));
    if (hole.width() <= 2 || hole.height() <= 2)
        return;
    // The hole with a ring of the pixels around it, which stay as they are.
    const int w = hole.width() + 2;
    const int h = hole.height() + 2;
    std::vector<float> plane(size_t(w) * size_t(h));
    // Alpha (the fourth byte of every 32-bit format) is smoothed with the colours, so that a
    // hole in a transparent surround stays transparent and an opaque one stays opaque.
    for (int c = 0; c < 4; ++c) {
        for (int y = 0; y < h; ++y) {
            const uchar* row = image.constScanLine(hole.top() - 1 + y) + (hole.left() - 1) * 4;
            for (int x = 0; x < w; ++x)
                plane[size_t(y) * w + x] = row[x * 4 + c];
        }
        // Red-black passes: each pixel becomes the mean of its four neighbours.
        for (int pass = 0; pass < blendPasses; ++pass)
            for (int parity = 0; parity < 2; ++parity)
                for (int y = 1; y < h - 1; ++y) {
                    float* line = plane.data() + size_t(y) * w;
                    for (int x = 1 + (y + parity) % 2; x < w - 1; x += 2)
                        line[x] = 0.25f * (line[x - 1] + line[x + 1] + line[x - w] + line[x + w]);
                }
        for (int y = 1; y < h - 1; ++y) {
            uchar* row = image.scanLine(hole.top() - 1 + y) + (hole.left() - 1) * 4;
            for (int x = 1; x < w - 1; ++x)
                row[x * 4 + c] = uchar(std::clamp(std::lround(plane[size_t(y) * w + x]), 0L, 255L));
        }
    }
    const QImage::Format format = image.format();
    if (format != QImage::Format_RGBA8888_Premultiplied
        && format != QImage::Format_ARGB32_Premultiplied)
        return;
    // Each channel rounded on its own may end one step above its alpha, which a
    // premultiplied pixel cannot hold.
    for (int y = hole.top(); y <= hole.bottom(); ++y) {
        uchar* p = image.scanLine(y) + hole.left() * 4;
        for (int x = 0; x < hole.width(); ++x, p += 4)
            for (int c = 0; c < 3; ++c)
                p[c] = std::min(p[c], p[3]);
    }
}
