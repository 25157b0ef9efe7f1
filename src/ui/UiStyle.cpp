#include "ui/UiStyle.h"

#include <QGuiApplication>

namespace UiStyle
{

QFont systemFont(qreal size, QFont::Weight weight)
{
    QFont font = QGuiApplication::font();
    // Point sizes follow the screen's dots per inch; the design's sizes are pixels.
    font.setPixelSize(qMax(1, qRound(size)));
    font.setWeight(weight);
    return font;
}

QColor accentColor()
{
    return QColor(10, 132, 255);
}

QColor orangeColor()
{
    return QColor(255, 149, 0);
}

QColor greenColor()
{
    return QColor(52, 199, 89);
}

QColor secondaryColor()
{
    return white(0.55);
}

QColor white(qreal opacity)
{
    QColor c(Qt::white);
    c.setAlphaF(float(qBound(0.0, opacity, 1.0)));
    return c;
}

QColor black(qreal opacity)
{
    QColor c(Qt::black);
    c.setAlphaF(float(qBound(0.0, opacity, 1.0)));
    return c;
}

QLinearGradient markGradient(const QPointF& from, const QPointF& to)
{
    QLinearGradient gradient(from, to);
    gradient.setColorAt(0, QColor::fromRgbF(1.0f, 0.38f, 0.45f));
    gradient.setColorAt(1, QColor::fromRgbF(1.0f, 0.62f, 0.2f));
    return gradient;
}

QString cssColor(const QColor& color)
{
    // "#AARRGGBB": rgba() would read an opacity of 1 or less as a fraction and cut the
    // rest off.
    return color.name(QColor::HexArgb);
}

} // namespace UiStyle
