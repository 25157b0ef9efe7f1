#include "imagedoc/DropShadow.h"

#include "media/GaussianBlur.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace
{

constexpr int tileSize = 128;

// The shadow colour at the mask's coverage, premultiplied.
QImage tinted(const QImage& mask, const QRect& part, const QColor& color)
{
    QImage out(part.size(), QImage::Format_ARGB32_Premultiplied);
    const QRgb premultiplied = qPremultiply(color.rgba());
    const uint r = uint(qRed(premultiplied));
    const uint g = uint(qGreen(premultiplied));
    const uint b = uint(qBlue(premultiplied));
    const uint alpha = uint(qAlpha(premultiplied));
    const auto times = [](uint channel, uint a) { return int((channel * a + 127) / 255); };
    for (int y = 0; y < part.height(); ++y) {
        const uchar* in = mask.constScanLine(part.y() + y) + part.x();
        QRgb* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < part.width(); ++x)
            row[x] = qRgba(times(r, in[x]), times(g, in[x]), times(b, in[x]), times(alpha, in[x]));
    }
    return out;
}

// The coverage of a part of a premultiplied picture.
QImage alphaOf(const QImage& image, const QRect& part)
{
    QImage alpha(part.size(), QImage::Format_Alpha8);
    for (int y = 0; y < part.height(); ++y) {
        const QRgb* in
            = reinterpret_cast<const QRgb*>(image.constScanLine(part.y() + y)) + part.x();
        uchar* out = alpha.scanLine(y);
        for (int x = 0; x < part.width(); ++x)
            out[x] = uchar(qAlpha(in[x]));
    }
    return alpha;
}

} // namespace

void DropShadow::paint(QPainter& painter, const QPainterPath& covered,
    const std::function<void(QPainter&)>& draw) const
{
    // A blur of b spreads about b / 2 as a Gaussian's sigma; three sigmas hold it all, and
    // the three boxes that make it reach at most three pixels further.
    const double sigma = blur / 2;
    const int spread = int(std::ceil(3 * sigma)) + 3;
    const QPoint shift = QPointF(offset.x(), -offset.y()).toPoint();
    const QTransform toDevice = painter.worldTransform();
    QRect area = toDevice.map(covered).boundingRect().toAlignedRect().adjusted(
        -spread, -spread, spread, spread);
    if (painter.device()) {
        // What lies off the picture by more than the blur and the offset casts nothing on it.
        const int reach = spread + std::max(std::abs(shift.x()), std::abs(shift.y()));
        area &= QRect(0, 0, painter.device()->width(), painter.device()->height())
                    .adjusted(-reach, -reach, reach, reach);
    }
    QImage mask(area.size(), QImage::Format_ARGB32_Premultiplied);
    if (area.isEmpty() || mask.isNull()) {
        draw(painter);
        return;
    }
    mask.fill(0);
    {
        QPainter p(&mask);
        p.setRenderHints(painter.renderHints());
        p.setTransform(toDevice * QTransform::fromTranslate(-area.x(), -area.y()));
        draw(p);
    }

    // Blur and put down only the tiles within the blur's reach of something drawn: a long
    // thin diagonal costs about its length, not the area of its bounding box.
    const int columns = (mask.width() + tileSize - 1) / tileSize;
    const int rows = (mask.height() + tileSize - 1) / tileSize;
    std::vector<char> inkInRow(size_t(mask.height()) * columns, 0);
    for (int y = 0; y < mask.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
        for (int column = 0; column < columns; ++column) {
            const int from = std::max(0, column * tileSize - spread);
            const int to = std::min(mask.width(), (column + 1) * tileSize + spread);
            inkInRow[size_t(y) * columns + column]
                = std::any_of(line + from, line + to, [](QRgb p) { return qAlpha(p) != 0; });
        }
    }
    const auto near = [&](int column, int row) {
        const int from = std::max(0, row * tileSize - spread);
        const int to = std::min(mask.height(), (row + 1) * tileSize + spread);
        for (int y = from; y < to; ++y)
            if (inkInRow[size_t(y) * columns + column])
                return true;
        return false;
    };

    painter.save();
    painter.resetTransform();
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            if (!near(column, row))
                continue;
            const QRect tile
                = QRect(column * tileSize, row * tileSize, tileSize, tileSize) & mask.rect();
            const QRect source = tile.adjusted(-spread, -spread, spread, spread) & mask.rect();
            QImage part = alphaOf(mask, source);
            gaussianBlurInPlace(part, sigma);
            painter.drawImage(area.topLeft() + tile.topLeft() + shift,
                tinted(part, tile.translated(-source.topLeft()), color));
        }
    }
    painter.restore();
    draw(painter);
}
