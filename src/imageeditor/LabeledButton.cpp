#include "imageeditor/LabeledButton.h"

#include "ui/Symbols.h"
#include "ui/Theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>

namespace vx
{

namespace
{
constexpr qreal kPadX = 10;
constexpr qreal kSpacing = 5;
constexpr qreal kSymbolSize = 12;
constexpr int kHeight = 30;
constexpr qreal kRadius = 8;
} // namespace

LabeledButton::LabeledButton(const QString& symbol, const QString& title, const QString& help,
    const QColor& tint, QWidget* parent)
    : PaintedButton(parent)
    , symbol_(symbol)
    , tint_(tint)
{
    setText(title);
    setToolTip(help);
    setFont(Theme::font(12, QFont::DemiBold));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void LabeledButton::setActive(bool active)
{
    if (active_ == active)
        return;
    active_ = active;
    update();
}

void LabeledButton::setTitle(const QString& title)
{
    setText(title);
    updateGeometry();
}

QColor LabeledButton::fillColor() const
{
    if (active_)
        return Theme::accent();
    return Theme::white(hovered() ? 0.14 : 0.07);
}

QColor LabeledButton::symbolColor() const
{
    return active_ ? QColor(Qt::white) : tint_;
}

QSize LabeledButton::sizeHint() const
{
    const QFontMetricsF metrics(font());
    return {qCeil(2 * kPadX + kSymbolSize + kSpacing + metrics.horizontalAdvance(text())), kHeight};
}

void LabeledButton::paintButton(QPainter& painter)
{
    fillRounded(painter, kRadius, fillColor());
    const QRectF symbolRect(kPadX, 0, kSymbolSize, height());
    Symbols::draw(painter, symbolRect, symbol_, kSymbolSize, symbolColor());
    painter.setPen(Qt::white);
    painter.setFont(font());
    const QRectF textRect(symbolRect.right() + kSpacing, 0, width(), height());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, text());
}

} // namespace vx
