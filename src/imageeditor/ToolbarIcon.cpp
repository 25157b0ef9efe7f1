#include "imageeditor/ToolbarIcon.h"

#include "ui/Symbols.h"
#include "ui/Theme.h"

#include <QEvent>
#include <QPainter>
#include <QtMath>

namespace vx
{

namespace
{
constexpr qreal kSymbolSize = 13.5;
constexpr int kHeight = 30;
constexpr qreal kRadius = 7;
} // namespace

ToolbarIcon::ToolbarIcon(const QString& symbol, const QString& help, qreal width, QWidget* parent)
    : PaintedButton(parent)
    , symbol_(symbol)
{
    setToolTip(help);
    setFixedSize(qCeil(width), kHeight);
}

void ToolbarIcon::setSymbol(const QString& symbol)
{
    symbol_ = symbol;
    update();
}

void ToolbarIcon::setActive(bool active)
{
    if (active_ == active)
        return;
    active_ = active;
    update();
}

QColor ToolbarIcon::fillColor() const
{
    if (active_)
        return Theme::accent();
    // A disabled button gets no hover highlight.
    return Theme::white(hovered() && isEnabled() ? 0.1 : 0);
}

QColor ToolbarIcon::symbolColor() const
{
    if (active_)
        return Qt::white;
    return Theme::white(isEnabled() ? 0.75 : 0.25);
}

void ToolbarIcon::paintButton(QPainter& painter)
{
    const QColor fill = fillColor();
    if (fill.alpha() > 0)
        fillRounded(painter, kRadius, fill);
    Symbols::draw(painter, QRectF(rect()), symbol_, kSymbolSize, symbolColor());
}

void ToolbarIcon::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange)
        update();
    PaintedButton::changeEvent(event);
}

} // namespace vx
