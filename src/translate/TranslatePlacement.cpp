#include "translate/TranslatePlacement.h"

#include <algorithm>

namespace TranslatePlacement
{

namespace
{
constexpr qreal kBelowPoint = 12;
constexpr qreal kAbovePoint = 28;
constexpr qreal kLeftOfPoint = 24;
constexpr qreal kBottomRoom = 8;
constexpr qreal kEdge = 4;
constexpr qreal kSide = 6;
constexpr qreal kBubbleRight = 8;
constexpr qreal kBubbleBelow = 6;

// QRectF::contains counts the far edges in; a screen's frame ends before them.
bool frameContains(const QRectF& frame, const QPointF& p)
{
    return p.x() >= frame.left() && p.x() < frame.right() && p.y() >= frame.top()
        && p.y() < frame.bottom();
}

std::optional<ScreenArea> screenContaining(const QPointF& point, const QList<ScreenArea>& screens)
{
    for (const ScreenArea& screen : screens) {
        if (frameContains(screen.frame, point))
            return screen;
    }
    return std::nullopt;
}

} // namespace

std::optional<ScreenArea> screenFor(const QPointF& point, const QList<ScreenArea>& screens)
{
    if (auto screen = screenContaining(point, screens))
        return screen;
    if (screens.isEmpty())
        return std::nullopt;
    return screens.first();
}

std::optional<PopupPlace> popupPlace(
    const QPointF& anchor, const QSizeF& size, const QList<ScreenArea>& screens)
{
    const auto screen = screenFor(anchor, screens);
    if (!screen)
        return std::nullopt;
    const QRectF v = screen->visible;
    const qreal w = size.width();
    const qreal h = size.height();

    PopupPlace place;
    qreal top = anchor.y() + kBelowPoint;
    if (top + h > v.bottom() - kBottomRoom) {
        place.above = true;
        top = anchor.y() - kAbovePoint - h;
    }
    top = std::max(v.top() + kEdge, top);
    // The right edge wins over the left one on a screen narrower than the popup, and the
    // bottom edge over the top one on a screen shorter than it.
    const qreal x
        = std::min(v.right() - w - kSide, std::max(anchor.x() - kLeftOfPoint, v.left() + kSide));
    top = std::min(top, v.bottom() - h - kEdge);
    place.topLeft = QPointF(x, top);
    return place;
}

QPointF bubbleTopLeft(const QPointF& point, const QList<ScreenArea>& screens)
{
    QPointF origin(point.x() + kBubbleRight, point.y() + kBubbleBelow);
    const auto screen = screenContaining(point, screens);
    if (!screen)
        return origin;
    const QRectF v = screen->visible;
    const qreal far = kBubbleSide + kBubbleMargin;
    const qreal x = std::min(v.right() - far, std::max(origin.x(), v.left() + kBubbleMargin));
    // The top edge wins on a screen too short for the bubble.
    const qreal y = std::max(v.top() + kBubbleMargin, std::min(origin.y(), v.bottom() - far));
    return QPointF(x, y);
}

} // namespace TranslatePlacement
