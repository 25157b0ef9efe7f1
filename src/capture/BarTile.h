#pragma once

#include "capture/CaptureItem.h"
#include "ui/PaintedButton.h"

#include <QStringList>

// A tile of the capture bar: the icon in its colour, the title on up to two lines and
// the hot key (or a blank line, so all tiles line up), lighter while the mouse is on it.
class BarTile : public PaintedButton
{
    Q_OBJECT

public:
    // The narrowest tile; a tile widens where its title needs more than two lines here.
    static constexpr int kWidth = 78;
    static constexpr int kHeight = 76;

    explicit BarTile(const CaptureItem& item, QWidget* parent = nullptr);

    const CaptureItem& item() const { return item_; }
    QSize sizeHint() const override { return {width_, kHeight}; }

protected:
    void paintButton(QPainter& painter) override;

private:
    // The title as the tile paints it, a line apart where it wraps.
    QStringList titleLines() const;

    CaptureItem item_;
    int width_ = kWidth;
};
