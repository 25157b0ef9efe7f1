#pragma once

#include <QImage>
#include <QRgb>

// The colour the pattern fixture paints at a screen position: every pixel of a 4096 by
// 4096 screen is told apart, so a crop shows exactly where it came from.
inline QRgb patternPixel(int x, int y)
{
    return qRgb(x % 256, y % 256, (x / 256) * 16 + y / 256);
}

// The pattern as it covers the rectangle `area` of the screen.
inline QImage patternImage(const QRect& area)
{
    QImage image(area.size(), QImage::Format_RGB32);
    for (int y = 0; y < area.height(); ++y)
        for (int x = 0; x < area.width(); ++x)
            image.setPixel(x, y, patternPixel(area.x() + x, area.y() + y));
    return image;
}
