#include "translate/FlashButton.h"

#include "core/MainQueue.h"
#include "ui/HoverCursor.h"

#include <QEvent>

FlashButton::FlashButton(QWidget* parent)
    : QAbstractButton(parent)
{
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::NoFocus);
    pointingHandOnHover(this);
}

void FlashButton::flash(MainQueue& queue, int ms)
{
    setFlashing(true);
    queue.after(ms, this, [this] { setFlashing(false); });
}

void FlashButton::flashChanged()
{
    update();
}

bool FlashButton::event(QEvent* event)
{
    // Hover highlights follow the mouse at once.
    if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave)
        update();
    return QAbstractButton::event(event);
}

void FlashButton::setFlashing(bool flashing)
{
    if (flashing_ == flashing)
        return;
    flashing_ = flashing;
    flashChanged();
}
