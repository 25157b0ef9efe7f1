#include "videoeditor/VEPalette.h"

#include "ui/UiStyle.h"

#include <QFontDatabase>

namespace vx::VEPalette
{

namespace
{
QColor srgb(qreal r, qreal g, qreal b)
{
    return QColor::fromRgbF(float(r), float(g), float(b));
}
QColor whiteAt(qreal opacity)
{
    return QColor::fromRgbF(1, 1, 1, float(opacity));
}
} // namespace

// clang-format off
const QColor& bg() { static const QColor c = srgb(0.067, 0.071, 0.082); return c; }
const QColor& panel() { static const QColor c = srgb(0.098, 0.102, 0.118); return c; }
const QColor& card() { static const QColor c = srgb(0.114, 0.118, 0.137); return c; }
const QColor& fill() { static const QColor c = whiteAt(0.055); return c; }
const QColor& fillSelected() { static const QColor c = whiteAt(0.13); return c; }
const QColor& line() { static const QColor c = whiteAt(0.075); return c; }
const QColor& accent() { static const QColor c = srgb(0.27, 0.48, 1.0); return c; }
const QColor& text() { static const QColor c = whiteAt(0.92); return c; }
const QColor& textDim() { static const QColor c = whiteAt(0.55); return c; }
const QColor& textFaint() { static const QColor c = whiteAt(0.32); return c; }
const QColor& green() { static const QColor c = srgb(0.3, 0.8, 0.47); return c; }
const QColor& pink() { static const QColor c = srgb(0.96, 0.34, 0.52); return c; }
const QColor& yellow() { static const QColor c = srgb(1.0, 0.78, 0.22); return c; }
// clang-format on

QColor standardRed()
{
    return QColor(255, 69, 58);
}

QColor standardOrange()
{
    return QColor(255, 159, 10);
}

QColor standardPurple()
{
    return QColor(191, 90, 242);
}

QColor withOpacity(const QColor& color, qreal opacity)
{
    QColor c = color;
    c.setAlphaF(float(color.alphaF() * opacity));
    return c;
}

QColor kindColor(SegKind kind)
{
    switch (kind) {
    case SegKind::zoom:
        return standardPurple();
    case SegKind::speed:
        return standardOrange();
    case SegKind::cut:
        return standardRed();
    case SegKind::blur:
        return srgb(0.2, 0.6, 1.0);
    case SegKind::title:
        return srgb(0.2, 0.75, 0.4);
    }
    return text();
}

QString kindSymbol(SegKind kind)
{
    switch (kind) {
    case SegKind::zoom:
        return QStringLiteral("plus.magnifyingglass");
    case SegKind::speed:
        return QStringLiteral("gauge.with.dots.needle.67percent");
    case SegKind::cut:
        return QStringLiteral("scissors");
    case SegKind::blur:
        return QStringLiteral("drop.halffull");
    case SegKind::title:
        return QStringLiteral("textformat");
    }
    return {};
}

QFont font(qreal size, QFont::Weight weight, bool monospaced)
{
    if (!monospaced)
        return UiStyle::systemFont(size, weight);
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setPixelSize(qMax(1, qRound(size)));
    f.setWeight(weight);
    return f;
}

} // namespace vx::VEPalette
