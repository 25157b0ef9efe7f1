#include "notch/NotchShape.h"

#include <QRegion>
#include <gtest/gtest.h>

namespace
{

QRegion regionOf(const QPainterPath& path)
{
    return QRegion(path.toFillPolygon().toPolygon(), Qt::WindingFill);
}

} // namespace

TEST(NotchShape, FlaresAtTheTopAndRoundsAtTheBottom)
{
    const QRectF rect(0, 0, 200, 60);
    const QPainterPath path = NotchShape(12, 22).path(rect);
    EXPECT_EQ(path.boundingRect(), rect);

    struct Case {
        QPointF point;
        bool inside;
    };
    const Case cases[] = {
        // Only the top edge spans the full width; the flares bend in at once...
        {{4, 0.2}, true},
        {{196, 0.2}, true},
        {{1, 0.2}, false},
        {{199, 0.2}, false},
        // ...so that the body is 12 narrower on each side.
        {{2, 6}, false},
        {{198, 6}, false},
        {{11, 30}, false},
        {{13, 30}, true},
        {{187, 30}, true},
        {{189, 30}, false},
        // The bottom corners are rounded with a radius of 22.
        {{14, 58}, false},
        {{186, 58}, false},
        {{13, 37}, true},
        {{100, 59}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(path.contains(c.point), c.inside) << c.point.x() << ',' << c.point.y();
}

TEST(NotchShape, FollowsTheRectangleItIsGiven)
{
    // The panel hangs the shape from its top centre; a shape at an offset is the same
    // shape moved.
    const NotchShape shape(6, 10);
    const QPainterPath here = shape.path({0, 0, 162, 24});
    const QPainterPath there = shape.path({30, 0, 162, 24});
    EXPECT_EQ(regionOf(there), regionOf(here).translated(30, 0));
}

TEST(NotchShape, WithoutRadiiIsThePlainRectangle)
{
    const QRectF rect(10, 0, 162, 24);
    EXPECT_EQ(regionOf(NotchShape(0, 0).path(rect)), QRegion(rect.toRect()));
}
