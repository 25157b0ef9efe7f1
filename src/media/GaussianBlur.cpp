#include "media/GaussianBlur.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace vx
{

namespace
{

// Widths of the three boxes whose repeated averaging has the variance of the Gaussian.
std::array<int, 3> boxWidths(double sigma)
{
    constexpr int passes = 3;
    const double ideal = std::sqrt(12 * sigma * sigma / passes + 1);
    int lower = int(std::floor(ideal));
    if (lower % 2 == 0)
        --lower;
    const double m = (12 * sigma * sigma - passes * lower * lower - 4 * passes * lower - 3 * passes)
        / (-4.0 * lower - 4);
    const int smaller = int(std::lround(m));
    std::array<int, 3> widths{};
    for (int i = 0; i < passes; ++i)
        widths[i] = i < smaller ? lower : lower + 2;
    return widths;
}

// A running mean of 2r+1 pixels along one row or column; `step` is the distance in bytes
// from one pixel to the next.
void boxLine(const uchar* in, uchar* out, int count, qsizetype step, int r)
{
    const int span = 2 * r + 1;
    const auto at = [&](int i) { return in + qsizetype(std::clamp(i, 0, count - 1)) * step; };
    int sum[4] = {0, 0, 0, 0};
    for (int i = -r; i <= r; ++i) {
        const uchar* p = at(i);
        for (int c = 0; c < 4; ++c)
            sum[c] += p[c];
    }
    for (int i = 0; i < count; ++i) {
        uchar* o = out + qsizetype(i) * step;
        for (int c = 0; c < 4; ++c)
            o[c] = uchar((sum[c] + span / 2) / span);
        const uchar* enter = at(i + r + 1);
        const uchar* leave = at(i - r);
        for (int c = 0; c < 4; ++c)
            sum[c] += enter[c] - leave[c];
    }
}

} // namespace

QImage gaussianBlur(const QImage& image, double sigma)
{
    QImage a = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (sigma < 0.5 || a.isNull())
        return a;
    QImage b(a.size(), a.format());
    if (b.isNull())
        return QImage();
    const int w = a.width();
    const int h = a.height();
    for (int width : boxWidths(sigma)) {
        const int r = width / 2;
        for (int y = 0; y < h; ++y)
            boxLine(a.constScanLine(y), b.scanLine(y), w, 4, r);
        const qsizetype line = a.bytesPerLine();
        for (int x = 0; x < w; ++x)
            boxLine(b.constBits() + 4 * qsizetype(x), a.bits() + 4 * qsizetype(x), h, line, r);
    }
    return a;
}

} // namespace vx
