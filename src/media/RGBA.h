#pragma once

#include <QColor>
#include <QString>

// A colour as four components from 0 to 1 (sRGB, alpha not premultiplied). Annotations,
// backdrops and sampled pixels all speak it.
struct RGBA {
    double r = 0;
    double g = 0;
    double b = 0;
    double a = 1;

    bool operator==(const RGBA&) const = default;

    // Light colours get black text and rings drawn on them, the others white.
    bool isLight() const { return r + g + b > 2.2; }

    QColor toQColor() const;
    static RGBA fromQColor(const QColor& color);
};

// "#RRGGBB" of the red, green and blue components, each times 255 rounded half away from
// zero; alpha is ignored and the components are not clamped.
QString hexString(const RGBA& color);
