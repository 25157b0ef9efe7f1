#include "media/GaussianBlur.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace
{

// Widths of three boxes whose repeated averaging has the variance of a Gaussian of sigma.
std::array<int, 3> boxSizes(double sigma)
{
    const int n = 3;
    const double ideal = std::sqrt(12 * sigma * sigma / n + 1);
    int lower = int(std::floor(ideal));
    if (lower % 2 == 0)
        --lower;
    lower = std::max(lower, 1);
    const int upper = lower + 2;
    const double m
        = (12 * sigma * sigma - n * lower * lower - 4 * n * lower - 3 * n) / (-4.0 * lower - 4);
    const int smaller = int(std::lround(m));
    std::array<int, 3> sizes{};
    for (int i = 0; i < n; ++i)
        sizes[i] = i < smaller ? lower : upper;
    return sizes;
}

// One running-mean pass along each row; C bytes per pixel.
template <int C> void boxRows(QImage& image, int radius, std::vector<uint8_t>& line)
{
    const int w = image.width();
    const int size = 2 * radius + 1;
    const uint64_t scale = (uint64_t(1) << 32) / size;
    line.resize(size_t(w) * C);
    for (int y = 0; y < image.height(); ++y) {
        uint8_t* row = image.scanLine(y);
        std::copy(row, row + size_t(w) * C, line.begin());
        uint32_t sum[C] = {};
        for (int k = -radius; k <= radius; ++k) {
            const int x = std::clamp(k, 0, w - 1);
            for (int c = 0; c < C; ++c)
                sum[c] += line[size_t(x) * C + c];
        }
        for (int x = 0; x < w; ++x) {
            for (int c = 0; c < C; ++c)
                row[size_t(x) * C + c] = uint8_t((sum[c] * scale + (uint64_t(1) << 31)) >> 32);
            const size_t in = size_t(std::min(x + radius + 1, w - 1)) * C;
            const size_t out = size_t(std::max(x - radius, 0)) * C;
            for (int c = 0; c < C; ++c)
                sum[c] += line[in + c] - line[out + c];
        }
    }
}

// One running-mean pass down every column at once, row by row so memory is read in order.
template <int C>
void boxColumns(
    QImage& image, int radius, std::vector<uint8_t>& source, std::vector<uint32_t>& sums)
{
    const int w = image.width();
    const int h = image.height();
    const size_t rowBytes = size_t(w) * C;
    const int size = 2 * radius + 1;
    const uint64_t scale = (uint64_t(1) << 32) / size;
    source.resize(rowBytes * h);
    for (int y = 0; y < h; ++y)
        std::copy(image.constScanLine(y), image.constScanLine(y) + rowBytes,
            source.begin() + ptrdiff_t(rowBytes * y));
    const auto rowAt = [&](int y) { return source.data() + rowBytes * std::clamp(y, 0, h - 1); };
    sums.assign(rowBytes, 0);
    for (int k = -radius; k <= radius; ++k) {
        const uint8_t* r = rowAt(k);
        for (size_t i = 0; i < rowBytes; ++i)
            sums[i] += r[i];
    }
    for (int y = 0; y < h; ++y) {
        uint8_t* out = image.scanLine(y);
        for (size_t i = 0; i < rowBytes; ++i)
            out[i] = uint8_t((sums[i] * scale + (uint64_t(1) << 31)) >> 32);
        const uint8_t* add = rowAt(y + radius + 1);
        const uint8_t* drop = rowAt(y - radius);
        for (size_t i = 0; i < rowBytes; ++i)
            sums[i] += add[i] - drop[i];
    }
}

template <int C> void blurWith(QImage& image, double sigma)
{
    std::vector<uint8_t> bytes;
    std::vector<uint32_t> sums;
    for (int size : boxSizes(sigma)) {
        const int radius = (size - 1) / 2;
        if (radius <= 0)
            continue;
        boxRows<C>(image, radius, bytes);
        boxColumns<C>(image, radius, bytes, sums);
    }
}

} // namespace

void gaussianBlurInPlace(QImage& image, double sigma)
{
    if (image.isNull() || sigma < 0.5)
        return;
    if (image.format() == QImage::Format_Alpha8)
        blurWith<1>(image, sigma);
    else
        blurWith<4>(image, sigma);
}

QImage gaussianBlur(const QImage& image, double sigma)
{
    QImage copy = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    gaussianBlurInPlace(copy, sigma);
    return copy;
}
