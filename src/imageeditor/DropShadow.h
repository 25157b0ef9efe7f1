#pragma once

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <functional>

class QPainter;

namespace vx
{

// A soft shadow under whatever a drawing function paints. The function paints into a
// layer of its own; the layer's coverage is blurred, tinted and put down first, then the
// layer over it. Offset and blur are device pixels whatever the painter's transform is,
// and a positive y offset lifts the shadow up the picture, as shadows of drawing systems
// whose y axis grows upwards do.
struct DropShadow {
    QPointF offset;
    double blur = 0;
    QColor color;

    // area: where the drawing lies, in the painter's user coordinates.
    void paint(
        QPainter& painter, const QRectF& area, const std::function<void(QPainter&)>& draw) const;
};

} // namespace vx
