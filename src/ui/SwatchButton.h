#pragma once

#include "ui/PaintedButton.h"

#include <QBrush>
#include <QColor>
#include <functional>

// One choice of a row of backdrop colours: a rounded tile painted with its owner's brush,
// or the photo symbol on grey for the choice that paints with the picture itself. A ring
// marks the chosen tile; each editor gives its own size and ring.
class SwatchButton : public PaintedButton
{
    Q_OBJECT

public:
    // The tile's brush for its area; empty for the photo tile.
    using Fill = std::function<QBrush(const QRectF& area)>;
    struct Looks {
        // Fixed, or only the height when `stretches`.
        QSize size;
        bool stretches = false;
        QColor ring; // of the chosen tile, 2.5 pixels wide
        QColor outline; // of the others
        qreal outlineWidth; // of the others
        // A dark line inside the chosen tile's ring, so that it shows on light colours.
        bool innerRing = false;
    };
    // The image editor's: fixed 44 × 32 tiles, a white ring.
    static Looks compact();
    // The video editor's: tiles that share the row, 40 high, an accent ring.
    static Looks wide();

    SwatchButton(Looks looks, Fill fill, QWidget* parent = nullptr);

    bool chosen() const { return chosen_; }
    void setChosen(bool chosen);
    // The width of the ring or outline now drawn.
    qreal border() const { return chosen_ ? 2.5 : looks_.outlineWidth; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintButton(QPainter& painter) override;

private:
    Looks looks_;
    Fill fill_;
    bool chosen_ = false;
};
