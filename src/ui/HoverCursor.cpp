#include "ui/HoverCursor.h"

#include <QWidget>

void HoverCursor::apply(QWidget* widget, const QCursor& cursor)
{
    widget->setCursor(cursor);
}

void pointingHandOnHover(QWidget* widget)
{
    HoverCursor::apply(widget, QCursor(Qt::PointingHandCursor));
}
