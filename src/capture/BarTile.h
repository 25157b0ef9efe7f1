#pragma once

#include "capture/CaptureItem.h"
#include "ui/PaintedButton.h"

// A tile of the capture bar: the icon in its colour, the title on up to two lines and
// the hot key (or a blank line, so all tiles line up), lighter while the mouse is on it.
class BarTile : public PaintedButton
{
    Q_OBJECT

public:
    static constexpr int kWidth = 78;
    static constexpr int kHeight = 76;

    explicit BarTile(const CaptureItem& item, QWidget* parent = nullptr);

    const CaptureItem& item() const { return item_; }
    QSize sizeHint() const override { return {kWidth, kHeight}; }

protected:
    void paintButton(QPainter& painter) override;

private:
    CaptureItem item_;
};
