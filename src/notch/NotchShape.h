#pragma once

#include <QPainterPath>
#include <QRectF>

// The notch's black silhouette: flat along the top edge of the screen, with an outward
// flare at each top corner where it meets the top panel, and rounded bottom corners.
// The body is `topRadius` narrower than the rectangle on each side; only the top edge
// spans the full width. All corners are quadratic curves.
class NotchShape
{
public:
    constexpr NotchShape(qreal topRadius, qreal bottomRadius)
        : topRadius(topRadius)
        , bottomRadius(bottomRadius)
    {
    }

    QPainterPath path(const QRectF& rect) const;

    qreal topRadius;
    qreal bottomRadius;
};
