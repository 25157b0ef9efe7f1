#include "media/PixelBuffer.h"

#include "platform/PictureFiles.h"

#include <algorithm>
#include <cmath>

PixelBuffer::PixelBuffer(int width, int height, QByteArray data)
    : width_(width)
    , height_(height)
    , data_(std::move(data))
{
}

std::optional<PixelBuffer> PixelBuffer::fromImage(const QImage& image)
{
    if (image.isNull())
        return std::nullopt;
    const QImage rgba = inSrgb(image).convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    if (rgba.isNull())
        return std::nullopt;
    const int w = rgba.width();
    const int h = rgba.height();
    QByteArray bytes(qsizetype(w) * h * 4, Qt::Uninitialized);
    if (bytes.size() != qsizetype(w) * h * 4)
        return std::nullopt;
    for (int y = 0; y < h; ++y)
        std::copy_n(rgba.constScanLine(y), qsizetype(w) * 4, bytes.data() + qsizetype(y) * w * 4);
    return PixelBuffer(w, h, std::move(bytes));
}

QImage PixelBuffer::toImage() const
{
    // The image holds its own reference to the bytes and lets go of it when it ends.
    auto* held = new QByteArray(data_);
    return QImage(
        reinterpret_cast<const uchar*>(held->constData()), width_, height_, qsizetype(width_) * 4,
        QImage::Format_RGBA8888_Premultiplied,
        [](void* info) { delete static_cast<QByteArray*>(info); }, held);
}

std::array<double, 3> PixelBuffer::sample(int x, int y) const
{
    const auto [r, g, b, a] = sampleWithAlpha(x, y);
    return {r, g, b};
}

std::array<double, 4> PixelBuffer::sampleWithAlpha(int x, int y) const
{
    if (width_ <= 0 || height_ <= 0)
        return {0, 0, 0, 0};
    x = std::clamp(x, 0, width_ - 1);
    y = std::clamp(y, 0, height_ - 1);
    const auto* p
        = reinterpret_cast<const uchar*>(data_.constData()) + (qsizetype(y) * width_ + x) * 4;
    return {p[0] / 255.0, p[1] / 255.0, p[2] / 255.0, p[3] / 255.0};
}

RGBA PixelBuffer::color(const QPointF& point) const
{
    const auto [r, g, b] = sample(int(std::trunc(point.x())), int(std::trunc(point.y())));
    return {r, g, b, 1};
}

RGBA PixelBuffer::borderColor(const QRectF& rect) const
{
    const int x0 = int(rect.left());
    const int x1 = int(rect.right());
    const int y0 = int(rect.top());
    const int y1 = int(rect.bottom());
    const int stepX = x1 - x0 < 40 ? 1 : (x1 - x0) / 40;
    const int stepY = y1 - y0 < 12 ? 1 : (y1 - y0) / 12;
    std::vector<double> reds, greens, blues;
    const auto take = [&](int x, int y) {
        const auto [r, g, b] = sample(x, y);
        reds.push_back(r);
        greens.push_back(g);
        blues.push_back(b);
    };
    for (int x = x0; x <= x1; x += stepX) {
        take(x, y0);
        take(x, y1);
    }
    for (int y = y0; y <= y1; y += stepY) {
        take(x0, y);
        take(x1, y);
    }
    return {median(reds), median(greens), median(blues), 1};
}

RGBA PixelBuffer::textColor(const QRectF& rect, const RGBA& background) const
{
    const int step = std::max(1, int(std::min(rect.width(), rect.height()) / 14));
    double sum[3] = {0, 0, 0};
    int count = 0;
    for (int y = int(rect.top()); y < int(rect.bottom()); y += step) {
        for (int x = int(rect.left()); x < int(rect.right()); x += step) {
            const auto [r, g, b] = sample(x, y);
            if (std::abs(r - background.r) + std::abs(g - background.g) + std::abs(b - background.b)
                > 0.6) {
                sum[0] += r;
                sum[1] += g;
                sum[2] += b;
                ++count;
            }
        }
    }
    if (count >= 3)
        return {sum[0] / count, sum[1] / count, sum[2] / count, 1};
    const double luminance = 0.299 * background.r + 0.587 * background.g + 0.114 * background.b;
    return luminance > 0.55 ? RGBA{0.08, 0.08, 0.08, 1} : RGBA{1, 1, 1, 1};
}

void PixelBuffer::fill(const QRectF& rect)
{
    const QRect hole = rect.toAlignedRect().intersected(QRect(1, 1, width_ - 2, height_ - 2));
    if (hole.width() <= 2 || hole.height() <= 2)
        return;
    const int x0 = hole.left();
    const int x1 = hole.left() + hole.width();
    const int y0 = hole.top();
    const int y1 = hole.top() + hole.height();

    // Alpha is stretched with the colours: the bytes are premultiplied, so a transparent
    // surround gives a transparent patch rather than opaque black, and an opaque one
    // fills as opaque as ever.
    using Colour = std::array<double, 4>;
    const auto mean3 = [this](int ax, int ay, int bx, int by, int cx, int cy) {
        const Colour a = sampleWithAlpha(ax, ay), b = sampleWithAlpha(bx, by),
                     c = sampleWithAlpha(cx, cy);
        Colour mean;
        for (int i = 0; i < 4; ++i)
            mean[i] = (a[i] + b[i] + c[i]) / 3;
        return mean;
    };
    // Each strip runs one pixel past the hole at both ends, so its ends are the corners.
    std::vector<Colour> top, bottom, left, right;
    for (int k = 0; k <= x1 - x0 + 1; ++k) {
        const int x = x0 - 1 + k;
        top.push_back(mean3(x, y0 - 1, x, y0 - 2, x, y0 - 3));
        bottom.push_back(mean3(x, y1, x, y1 + 1, x, y1 + 2));
    }
    for (int j = 0; j <= y1 - y0 + 1; ++j) {
        const int y = y0 - 1 + j;
        left.push_back(mean3(x0 - 1, y, x0 - 2, y, x0 - 3, y));
        right.push_back(mean3(x1, y, x1 + 1, y, x1 + 2, y));
    }
    const Colour tl = top.front(), tr = top.back(), bl = bottom.front(), br = bottom.back();

    auto* bytes = reinterpret_cast<uchar*>(data_.data()); // copies bytes shared with a copy
    const double spanX = x1 - (x0 - 1);
    const double spanY = y1 - (y0 - 1);
    for (int y = y0; y < y1; ++y) {
        const int j = y - (y0 - 1);
        const double v = j / spanY;
        for (int x = x0; x < x1; ++x) {
            const int k = x - (x0 - 1);
            const double u = k / spanX;
            uchar* p = bytes + (qsizetype(y) * width_ + x) * 4;
            const auto patch = [&](int c) {
                return std::clamp((1 - v) * top[k][c] + v * bottom[k][c] + (1 - u) * left[j][c]
                        + u * right[j][c]
                        - ((1 - u) * (1 - v) * tl[c] + u * (1 - v) * tr[c] + (1 - u) * v * bl[c]
                            + u * v * br[c]),
                    0.0, 1.0);
            };
            // Rounded, so that an opaque surround, whose patch is 1 but for the last bit,
            // stays 255.
            const uchar alpha = uchar(std::lround(patch(3) * 255));
            for (int c = 0; c < 3; ++c)
                p[c] = std::min(uchar(patch(c) * 255), alpha); // premultiplied: never above alpha
            p[3] = alpha;
        }
    }
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}
