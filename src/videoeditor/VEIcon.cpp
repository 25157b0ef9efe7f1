#include "videoeditor/VEIcon.h"

#include "ui/Symbols.h"
#include "ui/Theme.h"

#include <QPainter>
#include <QtMath>

namespace vx
{

namespace
{
// The icon font's glyphs run smaller than a text symbol of the same size.
constexpr qreal kSymbolSize = 15;
constexpr qreal kRadius = 8;
} // namespace

VEIcon::VEIcon(const QString& symbol, const QString& help, qreal size, std::optional<QColor> tint,
    QWidget* parent)
    : PaintedButton(parent)
    , symbol_(symbol)
    , size_(size)
    , tint_(tint)
{
    setToolTip(help);
    setFixedSize(sizeHint());
}

void VEIcon::setSymbol(const QString& symbol)
{
    symbol_ = symbol;
    update();
}

void VEIcon::setActive(bool active)
{
    if (active_ == active)
        return;
    active_ = active;
    update();
}

void VEIcon::setDisabled(bool disabled)
{
    if (disabled_ == disabled)
        return;
    disabled_ = disabled;
    update();
}

void VEIcon::setTint(std::optional<QColor> tint)
{
    tint_ = tint;
    update();
}

QColor VEIcon::symbolColor() const
{
    if (active_)
        return Qt::white;
    if (hovered())
        return tint_.value_or(Theme::text());
    return Theme::withOpacity(Theme::text(), disabled_ ? 0.25 : 0.7);
}

QColor VEIcon::fillColor() const
{
    if (active_)
        return Theme::Editor::accent();
    if (hovered() && !disabled_)
        return QColor::fromRgbF(1, 1, 1, 0.09f);
    return Qt::transparent;
}

QSize VEIcon::sizeHint() const
{
    const int side = qCeil(size_);
    return {side, side};
}

void VEIcon::paintButton(QPainter& painter)
{
    fillRounded(painter, kRadius, fillColor());
    Symbols::draw(painter, QRectF(rect()), symbol_, kSymbolSize, symbolColor());
}

bool VEIcon::hitButton(const QPoint& pos) const
{
    return !disabled_ && rect().contains(pos);
}

} // namespace vx
