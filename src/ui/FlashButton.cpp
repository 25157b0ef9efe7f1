#include "ui/FlashButton.h"

#include "core/MainQueue.h"

FlashButton::FlashButton(QWidget* parent)
    : PaintedButton(parent)
{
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

void FlashButton::setFlashing(bool flashing)
{
    if (flashing_ == flashing)
        return;
    flashing_ = flashing;
    flashChanged();
}
