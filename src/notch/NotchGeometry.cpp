#include "notch/NotchGeometry.h"

#include <QtMath>

namespace
{
constexpr qreal kToastMinWidth = 460;
constexpr qreal kToastExtraWidth = 260;
constexpr qreal kToastExtraHeight = 50;
constexpr qreal kCollapsedExtraWidth = 12;
constexpr qreal kToastKeepAliveMargin = 6;
constexpr qreal kExpandedZoneMargin = 14;
} // namespace

QSizeF NotchGeometry::assumedNotchSize(const QRect& screenGeometry, const QRect& availableGeometry)
{
    const int topPanel = availableGeometry.top() - screenGeometry.top();
    return {kAssumedNotchWidth, qreal(qBound(kMinNotchHeight, topPanel, kMaxNotchHeight))};
}

QSizeF NotchGeometry::collapsedSize(const QSizeF& notchSize, bool pillShown)
{
    return {notchSize.width() + kCollapsedExtraWidth + (pillShown ? kPillWidth : 0),
        notchSize.height()};
}

QSizeF NotchGeometry::toastSize(const QSizeF& notchSize)
{
    return {qMax(kToastMinWidth, notchSize.width() + kToastExtraWidth),
        notchSize.height() + kToastExtraHeight};
}

QSizeF NotchGeometry::contentSize(NotchState state, const QSizeF& notchSize, bool pillShown)
{
    switch (state) {
    case NotchState::collapsed:
        return collapsedSize(notchSize, pillShown);
    case NotchState::toast:
        return toastSize(notchSize);
    case NotchState::expanded:
        return kExpandedSize;
    }
    return kExpandedSize;
}

QRect NotchGeometry::panelFrame(const QSizeF& content, const QRect& screenGeometry)
{
    const int width = qCeil(content.width() + 2 * kShadowPad);
    const int height = qCeil(content.height() + kShadowPad);
    return {screenGeometry.x() + (screenGeometry.width() - width) / 2, screenGeometry.y(), width,
        height};
}

QRectF NotchGeometry::contentRect(const QSizeF& content, const QRect& screenGeometry)
{
    const qreal midX = screenGeometry.x() + screenGeometry.width() / 2.0;
    return {
        midX - content.width() / 2, qreal(screenGeometry.y()), content.width(), content.height()};
}

QRectF NotchGeometry::toastKeepAliveZone(const QSizeF& notchSize, const QRect& screenGeometry)
{
    return contentRect(toastSize(notchSize), screenGeometry)
        .adjusted(-kToastKeepAliveMargin, -kToastKeepAliveMargin, kToastKeepAliveMargin,
            kToastKeepAliveMargin);
}

QRectF NotchGeometry::hotZone(const QRect& screenGeometry, const QRect& availableGeometry)
{
    const QSizeF notch = assumedNotchSize(screenGeometry, availableGeometry);
    const QSizeF zone(notch.width() + kCollapsedExtraWidth, notch.height() + 1);
    const qreal midX = screenGeometry.x() + screenGeometry.width() / 2.0;
    return {midX - zone.width() / 2, screenGeometry.y() - 1.0, zone.width(), zone.height()};
}

QRectF NotchGeometry::expandedContentRect(const QRect& screenGeometry)
{
    return contentRect(kExpandedSize, screenGeometry);
}

QRectF NotchGeometry::expandedZone(const QRect& screenGeometry)
{
    return expandedContentRect(screenGeometry)
        .adjusted(
            -kExpandedZoneMargin, -kExpandedZoneMargin, kExpandedZoneMargin, kExpandedZoneMargin);
}
