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

// The rounded mean of `size` bytes for every sum they can have: a table in place of a
// multiplication per byte.
std::vector<uint8_t> meansFor(int size)
{
    const uint64_t scale = (uint64_t(1) << 32) / size;
    std::vector<uint8_t> means(size_t(255) * size + 1);
    for (size_t sum = 0; sum < means.size(); ++sum)
        means[sum] = uint8_t((sum * scale + (uint64_t(1) << 31)) >> 32);
    return means;
}

// One running-mean pass along each row; C bytes per pixel.
template <int C> void boxRows(QImage& image, int radius, std::vector<uint8_t>& line)
{
    const int w = image.width();
    const std::vector<uint8_t> means = meansFor(2 * radius + 1);
    line.resize(size_t(w) * C);
    for (int y = 0; y < image.height(); ++y) {
        uint8_t* row = image.scanLine(y);
        std::copy(row, row + size_t(w) * C, line.begin());
        const uint8_t* in = line.data();
        uint32_t sum[C] = {};
        for (int k = -radius; k <= radius; ++k) {
            const int x = std::clamp(k, 0, w - 1);
            for (int c = 0; c < C; ++c)
                sum[c] += in[size_t(x) * C + c];
        }
        // Pixels beyond the ends repeat the end pixels: only the first and last few reach
        // past them.
        const auto step = [&](int x, int entering, int leaving) {
            for (int c = 0; c < C; ++c) {
                row[size_t(x) * C + c] = means[sum[c]];
                sum[c] += in[size_t(entering) * C + c] - in[size_t(leaving) * C + c];
            }
        };
        const int plainFrom = std::min(radius, w);
        const int plainTo = std::max(plainFrom, w - radius - 1);
        for (int x = 0; x < plainFrom; ++x)
            step(x, std::min(x + radius + 1, w - 1), 0);
        for (int x = plainFrom; x < plainTo; ++x)
            step(x, x + radius + 1, x - radius);
        for (int x = plainTo; x < w; ++x)
            step(x, std::min(x + radius + 1, w - 1), std::max(x - radius, 0));
    }
}

// One running-mean pass down every column at once, row by row so memory is read in order.
// The rows already overwritten are still needed as they were until the window has passed
// them: the last radius + 1 of them are kept in a ring.
template <int C>
void boxColumns(QImage& image, int radius, std::vector<uint8_t>& ring, std::vector<uint32_t>& sums)
{
    const int w = image.width();
    const int h = image.height();
    const size_t rowBytes = size_t(w) * C;
    const std::vector<uint8_t> means = meansFor(2 * radius + 1);
    const int kept = radius + 1;
    ring.resize(rowBytes * kept);
    sums.assign(rowBytes, 0);
    for (int k = -radius; k <= radius; ++k) {
        const uint8_t* r = image.constScanLine(std::clamp(k, 0, h - 1));
        for (size_t i = 0; i < rowBytes; ++i)
            sums[i] += r[i];
    }
    for (int y = 0; y < h; ++y) {
        uint8_t* out = image.scanLine(y);
        uint8_t* saved = ring.data() + rowBytes * (y % kept);
        std::copy(out, out + rowBytes, saved);
        for (size_t i = 0; i < rowBytes; ++i)
            out[i] = means[sums[i]];
        // The row entering is below this one, not yet overwritten; the one leaving is
        // above (or the top row), kept in the ring.
        const int entering = std::min(y + radius + 1, h - 1);
        if (entering <= y)
            break;
        const uint8_t* add = image.constScanLine(entering);
        const int leaving = std::max(y - radius, 0);
        const uint8_t* drop = ring.data() + rowBytes * (leaving % kept);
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
