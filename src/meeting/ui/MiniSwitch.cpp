#include "meeting/ui/MiniSwitch.h"

#include "ui/Theme.h"

#include <QPainter>

MiniSwitch::MiniSwitch(QWidget* parent)
    : PaintedButton(parent)
{
    setCheckable(true);
    setFixedSize(sizeHint());
}

QSize MiniSwitch::sizeHint() const
{
    return QSize(26, 15);
}

void MiniSwitch::paintButton(QPainter& painter)
{
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(isChecked() ? Theme::accent() : Theme::white(0.18));
    painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    const qreal knob = track.height() - 3;
    const qreal x = isChecked() ? track.right() - 1.5 - knob : track.left() + 1.5;
    painter.setBrush(isEnabled() ? Theme::text() : Theme::white(0.5));
    painter.drawEllipse(QRectF(x, track.top() + 1.5, knob, knob));
}
