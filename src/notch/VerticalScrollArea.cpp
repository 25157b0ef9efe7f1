#include "notch/VerticalScrollArea.h"

#include "ui/Theme.h"

VerticalScrollArea::VerticalScrollArea(QWidget* content, QWidget* parent)
    : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(false);
    // Only the notch has these areas; its bars are thin and have no arrows.
    Theme::useThinScrollBar(verticalScrollBar());
    setWidget(content);
}
