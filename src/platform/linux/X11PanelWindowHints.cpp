#include "platform/linux/X11PanelWindowHints.h"

#include "platform/linux/X11Connection.h"

#include <QGuiApplication>
#include <QVarLengthArray>
#include <QWindow>
#include <cmath>
#include <xcb/shape.h>

namespace
{

// Only a window of Qt's own xcb connection is an X window we may talk about.
X11Connection* connectionFor(QWindow* window)
{
    if (!window || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    return X11Connection::shared();
}

QVarLengthArray<xcb_rectangle_t, 64> xRectangles(const QRegion& region, qreal scale)
{
    QVarLengthArray<xcb_rectangle_t, 64> rects;
    for (const QRect& r : region) {
        const int x = int(std::floor(r.x() * scale));
        const int y = int(std::floor(r.y() * scale));
        const int right = int(std::ceil((r.x() + r.width()) * scale));
        const int bottom = int(std::ceil((r.y() + r.height()) * scale));
        rects.append({qint16(x), qint16(y), quint16(right - x), quint16(bottom - y)});
    }
    return rects;
}

void setShapeKind(X11Connection& x, xcb_window_t window, xcb_shape_kind_t kind,
    const QRegion& region, qreal scale)
{
    const auto rects = xRectangles(region, scale);
    xcb_shape_rectangles(x.connection(), XCB_SHAPE_SO_SET, kind, XCB_CLIP_ORDERING_UNSORTED, window,
        0, 0, quint32(rects.size()), rects.constData());
}

} // namespace

void X11PanelWindowHints::setShape(
    QWindow* window, const std::optional<QRegion>& painted, const QRegion& clickable)
{
    X11Connection* x = connectionFor(window);
    if (!x)
        return;
    const auto w = xcb_window_t(window->winId());
    const qreal scale = window->devicePixelRatio();
    if (painted)
        setShapeKind(*x, w, XCB_SHAPE_SK_BOUNDING, *painted, scale);
    else
        xcb_shape_mask(
            x->connection(), XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, w, 0, 0, XCB_PIXMAP_NONE);
    setShapeKind(*x, w, XCB_SHAPE_SK_INPUT, clickable, scale);
    xcb_flush(x->connection());
}

bool X11PanelWindowHints::hasCompositor()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return false;
    X11Connection* x = X11Connection::shared();
    if (!x)
        return false;
    const auto cookie = xcb_get_selection_owner(x->connection(), x->atom("_NET_WM_CM_S0"));
    xcb_get_selection_owner_reply_t* reply
        = xcb_get_selection_owner_reply(x->connection(), cookie, nullptr);
    const bool owned = reply && reply->owner != XCB_WINDOW_NONE;
    free(reply);
    return owned;
}
