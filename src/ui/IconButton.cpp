#include "ui/IconButton.h"

#include "ui/Symbols.h"
#include "ui/Theme.h"

#include <QPainter>
#include <QtMath>

namespace
{
constexpr qreal kInset = 15;
constexpr qreal kCornerRadius = 7;
constexpr qreal kHoverOpacity = 0.1;
constexpr qreal kSecondaryOpacity = 0.55;
} // namespace

IconButton::IconButton(const QString& symbol, const QString& help, qreal size,
    std::optional<QColor> tint, bool active, QWidget* parent)
    : PaintedButton(parent)
    , symbol_(symbol)
    , size_(size)
    , tint_(tint)
    , active_(active)
{
    setToolTip(help);
    setFixedSize(sizeHint());
}

void IconButton::setSymbol(const QString& symbol)
{
    symbol_ = symbol;
    update();
}

void IconButton::setTint(std::optional<QColor> tint)
{
    tint_ = tint;
    update();
}

void IconButton::setActive(bool active)
{
    active_ = active;
    update();
}

QColor IconButton::foregroundColor() const
{
    if (active_)
        return Theme::accent();
    if (tint_)
        return *tint_;
    QColor secondary = palette().color(QPalette::WindowText);
    secondary.setAlphaF(float(kSecondaryOpacity));
    return secondary;
}

QSize IconButton::sizeHint() const
{
    const int side = qCeil(size_ + kInset);
    return {side, side};
}

void IconButton::paintButton(QPainter& painter)
{
    if (hovered()) {
        QColor fill = palette().color(QPalette::WindowText);
        fill.setAlphaF(float(kHoverOpacity));
        fillRounded(painter, kCornerRadius, fill);
    }
    Symbols::draw(painter, QRectF(rect()), symbol_, size_, foregroundColor());
}
