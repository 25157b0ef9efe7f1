#include "imageeditor/DropShadow.h"

#include "imageeditor/ImageEffects.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace vx
{

void DropShadow::paint(
    QPainter& painter, const QRectF& area, const std::function<void(QPainter&)>& draw) const
{
    // A blur of b spreads about b / 2 as a Gaussian's sigma; three sigmas hold it all.
    const double sigma = blur / 2;
    const double spread = std::ceil(3 * sigma) + 1;
    const QPointF deviceOffset(offset.x(), -offset.y());
    const QRectF mapped = painter.worldTransform().mapRect(area);
    // By coordinates: QRectF::united() drops rectangles of zero width or height.
    const QRectF moved = mapped.translated(deviceOffset);
    QRectF region(QPointF(std::min(mapped.left(), moved.left()) - spread,
                      std::min(mapped.top(), moved.top()) - spread),
        QPointF(std::max(mapped.right(), moved.right()) + spread,
            std::max(mapped.bottom(), moved.bottom()) + spread));
    if (painter.device()) {
        const QRectF device(0, 0, painter.device()->width(), painter.device()->height());
        region = region.intersected(device.adjusted(-spread, -spread, spread, spread));
    }
    const QRect box = region.toAlignedRect();
    if (box.isEmpty())
        return;

    QImage layer(box.size(), QImage::Format_ARGB32_Premultiplied);
    if (layer.isNull())
        return;
    layer.fill(Qt::transparent);
    {
        QPainter p(&layer);
        p.setRenderHints(painter.renderHints());
        p.setTransform(painter.worldTransform() * QTransform::fromTranslate(-box.x(), -box.y()));
        draw(p);
    }

    QImage shade = layer.convertToFormat(QImage::Format_Alpha8);
    ImageEffects::gaussianBlur(shade, sigma);
    QImage tinted(box.size(), QImage::Format_ARGB32_Premultiplied);
    tinted.fill(Qt::transparent);
    {
        QPainter p(&tinted);
        p.fillRect(tinted.rect(), color);
        p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        p.drawImage(0, 0, shade);
    }

    painter.save();
    painter.resetTransform();
    painter.drawImage(QPointF(box.topLeft()) + deviceOffset, tinted);
    painter.drawImage(box.topLeft(), layer);
    painter.restore();
}

} // namespace vx
