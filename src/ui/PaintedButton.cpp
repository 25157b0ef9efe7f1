#include "ui/PaintedButton.h"

#include "ui/HoverCursor.h"

#include <QPainter>
#include <QPainterPath>

PaintedButton::PaintedButton(QWidget* parent)
    : QAbstractButton(parent)
{
    // No Qt::WA_Hover: hoverStateChanged() repaints, and only the buttons whose look
    // follows the mouse.
    setFocusPolicy(Qt::NoFocus);
    pointingHandOnHover(this);
}

void PaintedButton::hoverStateChanged()
{
    update();
}

void PaintedButton::fillRounded(QPainter& painter, qreal radius, const QColor& fill) const
{
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), radius, radius);
    painter.fillPath(shape, fill);
}

void PaintedButton::fillCapsule(QPainter& painter, const QColor& fill) const
{
    fillRounded(painter, height() / 2.0, fill);
}

void PaintedButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintButton(painter);
}

void PaintedButton::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    setHovered(true);
}

void PaintedButton::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    setHovered(false);
}

void PaintedButton::setHovered(bool hovered)
{
    if (hovered_ == hovered)
        return;
    hovered_ = hovered;
    hoverStateChanged();
    emit hoverChanged(hovered);
}
