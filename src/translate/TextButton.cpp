#include "translate/TextButton.h"

#include "ui/Theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>

namespace
{
constexpr qreal kPadX = 12;
constexpr int kHeight = 28;
constexpr qreal kCornerRadius = 7;
} // namespace

TextButton::TextButton(const QString& title, const QString& help, bool prominent, QWidget* parent)
    : FlashButton(parent)
    , prominent_(prominent)
{
    setText(title);
    setToolTip(help);
    setFont(Theme::font(12, QFont::DemiBold));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QColor TextButton::fillColor() const
{
    if (prominent_)
        return Theme::accent();
    return Theme::white(hovered() ? 0.14 : 0.07);
}

QSize TextButton::sizeHint() const
{
    const QFontMetricsF metrics(font());
    return {qCeil(metrics.horizontalAdvance(text()) + 2 * kPadX), kHeight};
}

void TextButton::paintButton(QPainter& painter)
{
    fillRounded(painter, kCornerRadius, fillColor());
    // White on the accent; the window's text colour on the faint fill.
    painter.setPen(prominent_ ? QColor(Qt::white) : palette().color(QPalette::WindowText));
    painter.drawText(QRectF(rect()), Qt::AlignCenter, text());
}
