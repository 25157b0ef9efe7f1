#include "meeting/ui/Scrubber.h"

#include "ui/Theme.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace
{
constexpr qreal kThin = 3;
constexpr qreal kThick = 5;
constexpr qreal kKnob = 11;
constexpr qreal kTrackOpacity = 0.12;
constexpr int kHoverMs = 120;
} // namespace

Scrubber::Scrubber(double total, QWidget* parent)
    : QWidget(parent)
    , total_(total)
{
    setFixedHeight(28);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    hoverAnimation_.setDuration(kHoverMs);
    hoverAnimation_.setEasingCurve(QEasingCurve::OutCubic);
    connect(&hoverAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        hoverAmount_ = v.toReal();
        update();
    });
}

void Scrubber::setValue(double value)
{
    if (value == value_)
        return;
    value_ = value;
    update();
}

void Scrubber::setTotal(double total)
{
    total_ = total;
    update();
}

qreal Scrubber::fillWidth() const
{
    const double f = total_ > 0 ? std::clamp(value_ / total_, 0.0, 1.0) : 0.0;
    return f * width();
}

void Scrubber::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const qreal thickness = kThin + (kThick - kThin) * hoverAmount_;
    const qreal top = (height() - thickness) / 2;
    const qreal radius = thickness / 2;
    p.setBrush(Theme::white(kTrackOpacity));
    p.drawRoundedRect(QRectF(0, top, width(), thickness), radius, radius);
    const qreal x = fillWidth();
    p.setBrush(Theme::text());
    if (x > 0)
        p.drawRoundedRect(QRectF(0, top, x, thickness), radius, radius);
    if (hoverAmount_ > 0) {
        p.setOpacity(hoverAmount_);
        p.drawEllipse(QRectF(x - kKnob / 2, (height() - kKnob) / 2, kKnob, kKnob));
    }
}

void Scrubber::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        editAt(event->position().x());
}

void Scrubber::mouseMoveEvent(QMouseEvent* event)
{
    // The press grabs the mouse, so moves beyond the bar's ends still arrive here.
    if (event->buttons() & Qt::LeftButton)
        editAt(event->position().x());
}

void Scrubber::editAt(qreal x)
{
    const double f = width() > 0 ? std::clamp(x / width(), 0.0, 1.0) : 0.0;
    emit valueEdited(f * total_);
}

void Scrubber::enterEvent(QEnterEvent*)
{
    setHovered(true);
}

void Scrubber::leaveEvent(QEvent*)
{
    setHovered(false);
}

void Scrubber::setHovered(bool hovered)
{
    if (hovered == hovered_)
        return;
    hovered_ = hovered;
    hoverAnimation_.stop();
    hoverAnimation_.setStartValue(hoverAmount_);
    hoverAnimation_.setEndValue(hovered ? 1.0 : 0.0);
    hoverAnimation_.start();
}
