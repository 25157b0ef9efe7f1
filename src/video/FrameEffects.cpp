#include "video/FrameEffects.h"

#include "media/GaussianBlur.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

QRectF toImageRect(const QRectF& bottomUp, double frameHeight)
{
    return QRectF(bottomUp.x(), frameHeight - bottomUp.y() - bottomUp.height(), bottomUp.width(),
        bottomUp.height());
}

QRect blurArea(const QRectF& normalised, QSize frame)
{
    const double W = frame.width();
    const double H = frame.height();
    const QRectF up(normalised.x() * W, (1 - (normalised.y() + normalised.height())) * H,
        normalised.width() * W, normalised.height() * H);
    const QRectF inside = toImageRect(up, H) & QRectF(0, 0, W, H);
    if (inside.isEmpty() || inside.width() <= 1)
        return {};
    const int left = int(std::floor(inside.left()));
    const int top = int(std::floor(inside.top()));
    return QRect(QPoint(left, top),
        QPoint(int(std::ceil(inside.right())) - 1, int(std::ceil(inside.bottom())) - 1));
}

double pixellateCell(int width)
{
    return std::max(width / 60.0, 10.0);
}

double blurSigma(int width)
{
    return std::max(width / 70.0, 10.0);
}

namespace
{

// Every cell of the grid that touches `area` is filled, inside `area`, with the mean of
// the whole cell (clipped to the image), so a cell looks the same however the area cuts it.
void pixellate(QImage& image, const QRect& area, double cell)
{
    const auto edge = [cell](int i) { return int(std::floor(i * cell)); };
    const int firstX = int(std::floor(area.left() / cell));
    const int firstY = int(std::floor(area.top() / cell));
    for (int cy = firstY; edge(cy) <= area.bottom(); ++cy) {
        const int y0 = edge(cy);
        const int y1 = std::min(edge(cy + 1), image.height());
        for (int cx = firstX; edge(cx) <= area.right(); ++cx) {
            const int x0 = edge(cx);
            const int x1 = std::min(edge(cx + 1), image.width());
            uint64_t sum[4] = {};
            for (int y = y0; y < y1; ++y) {
                const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
                for (int x = x0; x < x1; ++x) {
                    sum[0] += qRed(line[x]);
                    sum[1] += qGreen(line[x]);
                    sum[2] += qBlue(line[x]);
                    sum[3] += qAlpha(line[x]);
                }
            }
            const uint64_t n = uint64_t(x1 - x0) * uint64_t(y1 - y0);
            if (n == 0)
                continue;
            const auto mean = [n](uint64_t s) { return int((s + n / 2) / n); };
            const QRgb fill = qRgba(mean(sum[0]), mean(sum[1]), mean(sum[2]), mean(sum[3]));
            const int fy0 = std::max(y0, area.top());
            const int fy1 = std::min(y1, area.bottom() + 1);
            const int fx0 = std::max(x0, area.left());
            const int fx1 = std::min(x1, area.right() + 1);
            for (int y = fy0; y < fy1; ++y)
                std::fill_n(reinterpret_cast<QRgb*>(image.scanLine(y)) + fx0, fx1 - fx0, fill);
        }
    }
}

// A gaussian reaches about 3 sigma, so blurring the area with that much of its
// surroundings gives what blurring the whole frame would.
void blur(QImage& image, const QRect& area, double sigma)
{
    const int reach = int(std::ceil(3 * sigma));
    const QRect around = area.adjusted(-reach, -reach, reach, reach) & image.rect();
    const QImage blurred = gaussianBlur(image.copy(around), sigma);
    if (blurred.isNull())
        return;
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(area.topLeft(), blurred, area.translated(-around.topLeft()));
}

} // namespace

void hideArea(QImage& image, const QRect& area, int blurStyle)
{
    if (area.isEmpty())
        return;
    switch (blurStyle) {
    case 2: {
        QPainter painter(&image);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(area, QColor::fromRgbF(0.06f, 0.06f, 0.07f));
        break;
    }
    case 1:
        blur(image, area, blurSigma(image.width()));
        break;
    default:
        pixellate(image, area, pixellateCell(image.width()));
        break;
    }
}
