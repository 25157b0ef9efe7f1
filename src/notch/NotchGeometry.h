#pragma once

#include "notch/NotchState.h"

#include <QRect>
#include <QRectF>
#include <QSizeF>

// Sizes and places of the notch panel, in Qt's global coordinates (origin top left).
// The panel's window is its content (the black silhouette) plus a margin for the shadow
// on the left, the right and below; its top edge lies on the screen's top edge and it
// is centred on the screen.
class NotchGeometry
{
public:
    // The margin the window adds around its content, left, right and below.
    static constexpr qreal kShadowPad = 30;
    static constexpr QSizeF kExpandedSize{720, 318};
    // Room for a recording or meeting pill beside the notch.
    static constexpr qreal kPillWidth = 190;
    // No Linux screen has a camera notch: the panel takes this width, and the height of
    // the top panel (clamped to kMinNotchHeight … kMaxNotchHeight).
    static constexpr qreal kAssumedNotchWidth = 150;
    static constexpr int kMinNotchHeight = 24;
    static constexpr int kMaxNotchHeight = 26;

    // The assumed notch of a screen whose available area starts `available` below its
    // top: the height of the desktop's top panel.
    static QSizeF assumedNotchSize(const QRect& screenGeometry, const QRect& availableGeometry);

    // Notch-sized, plus the pill's room while a recording or a meeting runs.
    static QSizeF collapsedSize(const QSizeF& notchSize, bool pillShown);
    static QSizeF toastSize(const QSizeF& notchSize);
    // The silhouette of each state; the window is sized from the same numbers.
    static QSizeF contentSize(NotchState state, const QSizeF& notchSize, bool pillShown);

    // The window for a content of `content` on a screen of `screenGeometry`.
    static QRect panelFrame(const QSizeF& content, const QRect& screenGeometry);
    // Where the content itself lies on the screen: centred, hanging from the top.
    static QRectF contentRect(const QSizeF& content, const QRect& screenGeometry);

    // The mouse inside this keeps a toast open: the toast grown by 6 on every side.
    static QRectF toastKeepAliveZone(const QSizeF& notchSize, const QRect& screenGeometry);
    // Where resting the mouse opens a collapsed panel on a screen: the assumed notch plus
    // 12 wide, as high as the top panel plus one row above the screen, so that a mouse
    // pushed against the top edge is in it.
    static QRectF hotZone(const QRect& screenGeometry, const QRect& availableGeometry);
    // The open panel's silhouette on the screen; a click outside it closes the panel.
    static QRectF expandedContentRect(const QRect& screenGeometry);
    // The mouse must leave this, the silhouette grown by 14, to close a panel that hover
    // opened.
    static QRectF expandedZone(const QRect& screenGeometry);
};
