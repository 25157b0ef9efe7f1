#pragma once

#include "ui/PaintedButton.h"

class MainQueue;

// A painted button that can mark itself for a moment after a click (a check mark,
// "Copied").
class FlashButton : public PaintedButton
{
    Q_OBJECT

public:
    explicit FlashButton(QWidget* parent = nullptr);

    // Marked right now.
    bool flashing() const { return flashing_; }

    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    // Marks the button for `ms`. The reset is never called off, so a second flash does
    // not extend the first: the mark ends `ms` after the first one.
    void flash(MainQueue& queue, int ms);
    // The mark came or went; the default repaints.
    virtual void flashChanged();

private:
    void setFlashing(bool flashing);

    bool flashing_ = false;
};
