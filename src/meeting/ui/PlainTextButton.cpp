#include "meeting/ui/PlainTextButton.h"

#include <QPainter>
#include <cmath>

PlainTextButton::PlainTextButton(
    const QString& text, const QFont& font, const QColor& color, QWidget* parent)
    : PaintedButton(parent)
    , color_(color)
{
    setText(text);
    setFont(font);
}

void PlainTextButton::setColor(const QColor& color)
{
    if (color_ == color)
        return;
    color_ = color;
    update();
}

QSize PlainTextButton::sizeHint() const
{
    const QFontMetricsF fm(font());
    return QSize(int(std::ceil(fm.horizontalAdvance(text()))) + 2, int(std::ceil(fm.height())));
}

void PlainTextButton::paintButton(QPainter& painter)
{
    QColor color = color_;
    if (!isEnabled())
        color.setAlphaF(color.alphaF() * 0.6f);
    painter.setFont(font());
    painter.setPen(color);
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
}
