#pragma once

#include "imagedoc/Annot.h"
#include "imagedoc/AnnotRenderer.h"

#include <QColor>
#include <QImage>
#include <gtest/gtest.h>
#include <string>

namespace probe
{

// Red grows to the right, green downwards, blue is fixed: every pixel says where it came from.
inline QImage gradientBase(int w = 240, int h = 160)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(x * 255 / (w - 1), y * 255 / (h - 1), 100));
    return image;
}

inline QImage plainBase(QRgb color, int w = 200, int h = 120)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}

inline Annot annot(
    AnnotTool tool, std::vector<QPointF> points, RGBA color, double width = 4, int style = 0)
{
    Annot a;
    a.tool = tool;
    a.points = std::move(points);
    a.color = color;
    a.width = width;
    a.style = style;
    return a;
}

inline QImage flat(const QImage& base, const std::vector<Annot>& annots,
    const QImage* pixelated = nullptr, const QImage* blurred = nullptr)
{
    auto out = AnnotRenderer::flatten(base, annots, pixelated, blurred);
    EXPECT_TRUE(out.has_value());
    return out ? *out : QImage();
}

inline ::testing::AssertionResult pixelNear(
    const QImage& image, int x, int y, QRgb expected, int tolerance = 2)
{
    const QRgb actual = image.pixel(x, y);
    const int d = std::max({std::abs(qRed(actual) - qRed(expected)),
        std::abs(qGreen(actual) - qGreen(expected)), std::abs(qBlue(actual) - qBlue(expected)),
        std::abs(qAlpha(actual) - qAlpha(expected))});
    if (d <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
        << "pixel (" << x << ", " << y << ") is "
        << QColor(actual).name(QColor::HexArgb).toStdString() << ", expected "
        << QColor(expected).name(QColor::HexArgb).toStdString() << " ± " << tolerance;
}

inline QRgb scaled(QRgb c, double k)
{
    return qRgb(int(std::lround(qRed(c) * k)), int(std::lround(qGreen(c) * k)),
        int(std::lround(qBlue(c) * k)));
}

} // namespace probe
