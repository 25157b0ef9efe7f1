#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <optional>

// One screen as placement sees it: its whole frame and the part that panels and docks
// leave free, in global logical pixels (origin top left, y down).
struct ScreenArea {
    QRectF frame;
    QRectF visible;

    bool operator==(const ScreenArea&) const = default;
};

// Where the translation bubble and popup go beside a point of the selection.
namespace TranslatePlacement
{

// The bubble's side, and how far it keeps from the free area's edges.
constexpr qreal kBubbleSide = 34;
constexpr qreal kBubbleMargin = 4;

struct PopupPlace {
    QPointF topLeft;
    // The popup went above the point: there was no room below it.
    bool above = false;

    bool operator==(const PopupPlace&) const = default;
};

// The screen the point lies on, else the first of `screens` (the primary one, as Qt
// lists it); nothing without screens.
std::optional<ScreenArea> screenFor(const QPointF& point, const QList<ScreenArea>& screens);

// The popup of `size` for `anchor`: 12 below the point and 24 to its left; above it,
// with its bottom edge 28 over the point, when it would end within 8 of the free area's
// bottom. It keeps 4 from the top and bottom and 6 from the sides; a popup taller than
// the free area keeps its bottom edge in, a wider one its right edge. Nothing without
// screens.
std::optional<PopupPlace> popupPlace(
    const QPointF& anchor, const QSizeF& size, const QList<ScreenArea>& screens);

// The bubble's top-left corner for a selection that ended at `point`: 8 to its right,
// its top edge 6 below it (its bottom 40 below), kept 4 inside the free area of the
// screen the point is on. A point on no screen is used as it is.
QPointF bubbleTopLeft(const QPointF& point, const QList<ScreenArea>& screens);

} // namespace TranslatePlacement
