#include "meeting/ui/FilledButton.h"

#include "ui/Symbols.h"
#include "ui/Theme.h"

#include <QPainter>
#include <cmath>

FilledButton::FilledButton(const QString& text, Look look, QWidget* parent)
    : PaintedButton(parent)
    , look_(std::move(look))
{
    setText(text);
    setAccessibleName(text);
    setFixedHeight(look_.height);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void FilledButton::setTrailingText(const QString& text)
{
    if (trailing_ == text)
        return;
    trailing_ = text;
    updateGeometry();
    update();
}

qreal FilledButton::contentWidth() const
{
    qreal width = QFontMetricsF(look_.font).horizontalAdvance(text());
    if (look_.mark != Mark::none)
        width += look_.markSize + look_.spacing;
    if (!trailing_.isEmpty())
        width += look_.spacing + QFontMetricsF(look_.trailingFont).horizontalAdvance(trailing_);
    return width;
}

QSize FilledButton::sizeHint() const
{
    if (!look_.symbol.isEmpty())
        return {look_.height, look_.height};
    return {int(std::ceil(contentWidth() + 2 * look_.sidePadding)), look_.height};
}

void FilledButton::paintButton(QPainter& painter)
{
    if (look_.radius < 0)
        fillCapsule(painter, look_.fill);
    else
        fillRounded(painter, look_.radius, look_.fill);

    if (!look_.symbol.isEmpty()) {
        Symbols::draw(painter, QRectF(rect()), look_.symbol, look_.symbolSize, Qt::white);
        return;
    }
    // The content is centred, so a button stretched wider than its hint stays balanced.
    qreal x = (width() - contentWidth()) / 2;
    const qreal mid = height() / 2.0;
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    const qreal m = look_.markSize;
    if (look_.mark == Mark::dot)
        painter.drawEllipse(QRectF(x, mid - m / 2, m, m));
    else if (look_.mark == Mark::square)
        painter.drawRoundedRect(QRectF(x, mid - m / 2, m, m), 2, 2);
    if (look_.mark != Mark::none)
        x += m + look_.spacing;

    const qreal textWidth = QFontMetricsF(look_.font).horizontalAdvance(text());
    painter.setPen(Qt::white);
    painter.setFont(look_.font);
    painter.drawText(
        QRectF(x, 0, textWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    if (trailing_.isEmpty())
        return;
    x += textWidth + look_.spacing;
    painter.setFont(look_.trailingFont);
    painter.setPen(Theme::white(0.6));
    painter.drawText(
        QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, trailing_);
}
