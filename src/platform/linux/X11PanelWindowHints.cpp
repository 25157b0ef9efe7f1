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

// Every desktop, in _NET_WM_DESKTOP.
constexpr quint32 kAllDesktops = 0xFFFFFFFF;
constexpr quint32 kStateAdd = 1;
constexpr quint32 kSourceApplication = 1;

void sendToRoot(
    X11Connection& x, xcb_window_t window, const char* type, std::initializer_list<quint32> data)
{
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = x.atom(type);
    int i = 0;
    for (quint32 value : data)
        message.data.data32[i++] = value;
    xcb_send_event(x.connection(), 0, x.root(),
        XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
        reinterpret_cast<const char*>(&message));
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

void X11PanelWindowHints::keepOnEveryDesktop(QWindow* window)
{
    X11Connection* x = connectionFor(window);
    if (!x)
        return;
    xcb_connection_t* c = x->connection();
    const auto w = xcb_window_t(window->winId());
    const xcb_atom_t state = x->atom("_NET_WM_STATE");
    const xcb_atom_t wanted[] = {x->atom("_NET_WM_STATE_STICKY"), x->atom("_NET_WM_STATE_ABOVE"),
        x->atom("_NET_WM_STATE_SKIP_TASKBAR"), x->atom("_NET_WM_STATE_SKIP_PAGER")};

    // Before mapping the window manager reads the properties. Qt rewrites the state
    // property when it maps the window but keeps atoms it does not handle itself.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, x->atom("_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL,
        32, 1, &kAllDesktops);
    QByteArray current = x->rawProperty(w, state, XCB_ATOM_ATOM);
    QVarLengthArray<xcb_atom_t, 16> atoms;
    for (qsizetype i = 0; i + qsizetype(sizeof(xcb_atom_t)) <= current.size();
         i += sizeof(xcb_atom_t))
        atoms.append(*reinterpret_cast<const xcb_atom_t*>(current.constData() + i));
    for (xcb_atom_t atom : wanted)
        if (!atoms.contains(atom))
            atoms.append(atom);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, state, XCB_ATOM_ATOM, 32,
        quint32(atoms.size()), atoms.constData());

    // Once mapped, only requests to the window manager count.
    sendToRoot(*x, w, "_NET_WM_DESKTOP", {kAllDesktops, kSourceApplication});
    sendToRoot(*x, w, "_NET_WM_STATE", {kStateAdd, wanted[0], wanted[1], kSourceApplication});
    sendToRoot(*x, w, "_NET_WM_STATE", {kStateAdd, wanted[2], wanted[3], kSourceApplication});
    xcb_flush(c);
}

void X11PanelWindowHints::stackUnder(QWindow* window, QWindow* above)
{
    X11Connection* x = connectionFor(window);
    if (!x || !above)
        return;
    xcb_connection_t* c = x->connection();
    // The child of the root that holds `above`: its frame, or itself when it has none.
    xcb_window_t top = xcb_window_t(above->winId());
    for (;;) {
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, top), nullptr);
        if (!tree)
            return;
        const xcb_window_t parent = tree->parent;
        free(tree);
        if (parent == x->root() || parent == XCB_WINDOW_NONE)
            break;
        top = parent;
    }
    const quint32 values[] = {top, XCB_STACK_MODE_BELOW};
    xcb_configure_window(c, xcb_window_t(window->winId()),
        XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
    xcb_flush(c);
}
