#include "ui/Switch.h"

#include "ui/Theme.h"

#include <QPainter>

namespace
{
// Between the knob and the track's edge.
constexpr qreal kKnobMargin = 1.5;
} // namespace

Switch::Look Switch::panelLook()
{
    return {Theme::accent(), Theme::white(0.18), Theme::text(), Theme::white(0.5), 0.5};
}

Switch::Switch(const QString& help, QWidget* parent)
    : Switch(panelLook(), help, parent)
{
}

Switch::Switch(const Look& look, const QString& help, QWidget* parent)
    : PaintedButton(parent)
    , look_(look)
{
    setCheckable(true);
    setToolTip(help);
    setFixedSize(sizeHint());
}

void Switch::follow(bool on)
{
    const QSignalBlocker quiet(this);
    setChecked(on);
}

QColor Switch::trackColor() const
{
    return isChecked() ? look_.onTrack : look_.offTrack;
}

QColor Switch::knobColor() const
{
    return isEnabled() ? look_.knob : look_.disabledKnob;
}

QRectF Switch::knobRect() const
{
    const QRectF track
        = QRectF(rect()).adjusted(look_.inset, look_.inset, -look_.inset, -look_.inset);
    const qreal knob = track.height() - 2 * kKnobMargin;
    const qreal x = isChecked() ? track.right() - kKnobMargin - knob : track.left() + kKnobMargin;
    return {x, track.top() + kKnobMargin, knob, knob};
}

void Switch::paintButton(QPainter& painter)
{
    const QRectF track
        = QRectF(rect()).adjusted(look_.inset, look_.inset, -look_.inset, -look_.inset);
    painter.setPen(Qt::NoPen);
    painter.setBrush(trackColor());
    painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    painter.setBrush(knobColor());
    painter.drawEllipse(knobRect());
}
