#include "ui/SymbolButton.h"

#include "ui/Symbols.h"
#include "ui/Theme.h"

#include <QEvent>
#include <QtMath>

SymbolButton::Look SymbolButton::panel(qreal symbolSize, std::optional<QColor> tint)
{
    const int side = qCeil(symbolSize + 15);
    const QColor resting = tint.value_or(Theme::secondary());
    return {QSize(side, side), symbolSize, 7, resting, std::nullopt, Theme::white(0.1),
        Theme::accent(), std::nullopt, resting};
}

SymbolButton::Look SymbolButton::quiet(const QColor& tint)
{
    return {QSize(30, 30), 13, 8, tint, Theme::text(), Theme::hover(), Theme::text(),
        Theme::white(0.12), tint};
}

SymbolButton::Look SymbolButton::editor(qreal side, std::optional<QColor> tint)
{
    const int s = qCeil(side);
    // The icon font's glyphs run smaller than a text symbol of the same size.
    return {QSize(s, s), 15, 8, Theme::withOpacity(Theme::text(), 0.7),
        tint.value_or(Theme::text()), Theme::white(0.09), Qt::white, Theme::Editor::accent(),
        Theme::withOpacity(Theme::text(), 0.25)};
}

SymbolButton::Look SymbolButton::toolbar(qreal width)
{
    return {QSize(qCeil(width), 30), 13.5, 7, Theme::white(0.75), std::nullopt, Theme::white(0.1),
        Qt::white, Theme::accent(), Theme::white(0.25)};
}

SymbolButton::SymbolButton(
    const QString& symbol, const QString& help, const Look& look, QWidget* parent)
    : PaintedButton(parent)
    , symbol_(symbol)
    , look_(look)
{
    setToolTip(help);
    setFixedSize(look_.size);
}

void SymbolButton::setSymbol(const QString& symbol)
{
    symbol_ = symbol;
    update();
}

void SymbolButton::setLook(const Look& look)
{
    look_ = look;
    setFixedSize(look_.size);
    update();
}

void SymbolButton::setActive(bool active)
{
    if (active_ == active)
        return;
    active_ = active;
    update();
}

void SymbolButton::setDimmed(bool dimmed)
{
    if (dimmed_ == dimmed)
        return;
    dimmed_ = dimmed;
    update();
}

QColor SymbolButton::symbolColor() const
{
    if (active_)
        return look_.activeSymbol;
    if (hovered() && look_.hoverSymbol)
        return *look_.hoverSymbol;
    return unavailable() ? look_.unavailableSymbol : look_.symbol;
}

QColor SymbolButton::fillColor() const
{
    if (active_ && look_.activeFill)
        return *look_.activeFill;
    if (hovered() && !unavailable())
        return look_.hoverFill;
    return Qt::transparent;
}

void SymbolButton::paintButton(QPainter& painter)
{
    const QColor fill = fillColor();
    if (fill.alpha() > 0)
        fillRounded(painter, look_.radius, fill);
    Symbols::draw(painter, QRectF(rect()), symbol_, look_.symbolSize, symbolColor());
}

bool SymbolButton::hitButton(const QPoint& pos) const
{
    return !dimmed_ && rect().contains(pos);
}

void SymbolButton::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange)
        update();
    PaintedButton::changeEvent(event);
}
