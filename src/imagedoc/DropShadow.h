#pragma once

#include <QColor>
#include <QPainterPath>
#include <QPointF>
#include <functional>

class QPainter;

// A soft shadow under whatever a drawing function paints. The function first paints a
// coverage mask, which is blurred, tinted and put down, then paints onto the picture.
// Offset and blur are device pixels whatever the painter's transform is, and a positive
// y offset lifts the shadow up the picture, as shadows of drawing systems whose y axis
// grows upwards do.
struct DropShadow {
    QPointF offset;
    double blur = 0;
    QColor color;

    // covered: the area the function paints, in the painter's user coordinates; it bounds
    // the mask.
    void paint(QPainter& painter, const QPainterPath& covered,
        const std::function<void(QPainter&)>& draw) const;
};
