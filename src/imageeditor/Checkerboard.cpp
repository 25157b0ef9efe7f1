#include "imageeditor/Checkerboard.h"

#include <QPainter>
#include <QPainterPath>

Checkerboard::Checkerboard(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QColor Checkerboard::lightColor()
{
    return QColor::fromRgbF(0.85f, 0.85f, 0.85f);
}

QColor Checkerboard::darkColor()
{
    return QColor::fromRgbF(0.7f, 0.7f, 0.7f);
}

void Checkerboard::paint(QPainter& painter, const QRectF& area)
{
    painter.save();
    painter.fillRect(area, lightColor());
    QPainterPath dark;
    for (int row = 0; row * kCell < area.height(); ++row)
        for (int col = 0; col * kCell < area.width(); ++col)
            if ((row + col) % 2 == 0)
                dark.addRect(area.x() + col * kCell, area.y() + row * kCell, kCell, kCell);
    painter.setClipRect(area, Qt::IntersectClip);
    painter.fillPath(dark, darkColor());
    painter.restore();
}

void Checkerboard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, QRectF(rect()));
}
