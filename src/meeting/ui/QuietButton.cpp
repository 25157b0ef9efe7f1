#include "meeting/ui/QuietButton.h"

#include "ui/Symbols.h"
#include "ui/Theme.h"

#include <QPainter>

namespace
{
constexpr qreal kSymbolSize = 13;
constexpr qreal kCornerRadius = 8;
constexpr qreal kActiveOpacity = 0.12;
} // namespace

QuietButton::QuietButton(
    const QString& symbol, const QString& help, bool active, const QColor& tint, QWidget* parent)
    : PaintedButton(parent)
    , symbol_(symbol)
    , active_(active)
    , tint_(tint)
{
    setToolTip(help);
    setFixedSize(sizeHint());
}

void QuietButton::setSymbol(const QString& symbol)
{
    symbol_ = symbol;
    update();
}

void QuietButton::setActive(bool active)
{
    active_ = active;
    update();
}

void QuietButton::setTint(const QColor& tint)
{
    tint_ = tint;
    update();
}

QColor QuietButton::symbolColor() const
{
    return active_ || hovered() ? Theme::text() : tint_;
}

QColor QuietButton::backgroundColor() const
{
    if (active_)
        return Theme::white(kActiveOpacity);
    if (hovered())
        return Theme::hover();
    return Qt::transparent;
}

void QuietButton::paintButton(QPainter& painter)
{
    const QColor fill = backgroundColor();
    if (fill.alpha() > 0)
        fillRounded(painter, kCornerRadius, fill);
    Symbols::draw(painter, QRectF(rect()), symbol_, kSymbolSize, symbolColor());
}
