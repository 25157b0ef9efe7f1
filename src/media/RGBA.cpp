#include "media/RGBA.h"

#include <cmath>

QColor RGBA::toQColor() const
{
    return QColor::fromRgbF(float(r), float(g), float(b), float(a));
}

RGBA RGBA::fromQColor(const QColor& color)
{
    const QColor rgb = color.toRgb();
    return {rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF()};
}

QString hexString(const RGBA& color)
{
    const auto byte = [](double v) { return long(std::round(v * 255)); };
    return QStringLiteral("#%1%2%3")
        .arg(byte(color.r), 2, 16, QLatin1Char('0'))
        .arg(byte(color.g), 2, 16, QLatin1Char('0'))
        .arg(byte(color.b), 2, 16, QLatin1Char('0'))
        .toUpper();
}
