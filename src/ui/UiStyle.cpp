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

} // namespace UiStyle
