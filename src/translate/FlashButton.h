#pragma once

#include <QAbstractButton>

class MainQueue;

// The small painted buttons of the translation views: they repaint as the mouse comes
// and goes, show the pointing hand, never take the keyboard focus, and can mark
// themselves for a moment after a click (a check mark, "Copied").
class FlashButton : public QAbstractButton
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
    bool event(QEvent* event) override;

private:
    void setFlashing(bool flashing);

    bool flashing_ = false;
};
