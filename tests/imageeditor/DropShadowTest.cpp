#include "imagedoc/DropShadow.h"

#include "RenderProbe.h"

#include <QPainter>

namespace
{

// A 6 × 6 black square at (120, 120) with a shadow of blur 6; covered may claim more.
QImage squareWithShadow(const QPointF& offset, const QRectF& covered)
{
    QImage image = probe::plainBase(qRgb(255, 255, 255), 300, 300);
    QPainter painter(&image);
    QPainterPath area;
    area.addRect(covered);
    const DropShadow shadow{offset, 6, Qt::black};
    shadow.paint(painter, area, [](QPainter& p) { p.fillRect(QRectF(120, 120, 6, 6), Qt::black); });
    return image;
}

} // namespace

TEST(DropShadow, SpreadsEvenlyAcrossTileBordersAndRisesWithPositiveY)
{
    // Claiming a large area puts the square just past the first tile, its shadow spilling
    // back into a tile where nothing is drawn.
    const QImage big = squareWithShadow({0, 0}, {0, 0, 260, 260});
    const int left = qGray(big.pixel(115, 123));
    const int right = qGray(big.pixel(130, 123));
    EXPECT_LT(left, 250);
    EXPECT_NEAR(left, right, 2);
    EXPECT_NEAR(qGray(big.pixel(123, 115)), left, 2);
    // The same square claiming only itself casts the same shadow.
    const QImage tight = squareWithShadow({0, 0}, {120, 120, 6, 6});
    EXPECT_NEAR(qGray(tight.pixel(115, 123)), left, 1);
    EXPECT_EQ(big.pixel(200, 200), qRgb(255, 255, 255));

    // Offsets count y upwards: (0, 4) casts the shadow above the square.
    const QImage lifted = squareWithShadow({0, 4}, {120, 120, 6, 6});
    EXPECT_LT(qGray(lifted.pixel(123, 116)), qGray(lifted.pixel(123, 130)));
}
