#include "videoeditor/ColorTag.h"

#include "ui/Theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace
{
constexpr qreal kPadX = 7;
constexpr qreal kPadY = 2.5;

QFont badgeFont()
{
    return Theme::font(10, QFont::DemiBold);
}
} // namespace

ColorTag::ColorTag(const QString& text, const QColor& color, QWidget* parent)
    : QWidget(parent)
    , text_(text)
    , color_(color)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ColorTag::setText(const QString& text)
{
    text_ = text;
    updateGeometry();
    update();
}

void ColorTag::setColor(const QColor& color)
{
    color_ = color;
    update();
}

QSize ColorTag::sizeHint() const
{
    const QFontMetricsF metrics(badgeFont());
    return {
        qCeil(metrics.horizontalAdvance(text_) + 2 * kPadX), qCeil(metrics.height() + 2 * kPadY)};
}

void ColorTag::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    QPainterPath capsule;
    capsule.addRoundedRect(box, box.height() / 2, box.height() / 2);
    painter.fillPath(capsule, Theme::withOpacity(color_, 0.16));
    painter.setFont(badgeFont());
    painter.setPen(color_);
    painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, text_);
}
