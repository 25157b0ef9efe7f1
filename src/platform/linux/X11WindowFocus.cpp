#include "platform/linux/X11WindowFocus.h"

#include "platform/linux/X11Connection.h"

#include <cstdlib>

namespace
{

// The source indication of a request from a pager or similar tool, which window
// managers obey even when they guard against windows stealing the focus.
constexpr quint32 kSourcePager = 2;
// Windows nest only a few levels deep; a longer chain is a broken tree.
constexpr int kMaxDepth = 64;

} // namespace

std::optional<WindowFocus::WindowId> X11WindowFocus::activeWindow()
{
    X11Connection* x = X11Connection::shared();
    if (!x)
        return std::nullopt;
    return x->activeWindow();
}

void X11WindowFocus::requestActivation(WindowId window)
{
    X11Connection* x = X11Connection::shared();
    if (!x || window == XCB_WINDOW_NONE)
        return;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = x->atom("_NET_ACTIVE_WINDOW");
    message.data.data32[0] = kSourcePager;
    message.data.data32[1] = XCB_CURRENT_TIME;
    message.data.data32[2] = XCB_WINDOW_NONE;
    xcb_send_event(x->connection(), 0, x->root(),
        XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
        reinterpret_cast<const char*>(&message));
    xcb_flush(x->connection());
}

bool X11WindowFocus::hasKeyboardFocus(WindowId window)
{
    X11Connection* x = X11Connection::shared();
    if (!x || window == XCB_WINDOW_NONE)
        return false;
    xcb_connection_t* conn = x->connection();
    auto* focus = xcb_get_input_focus_reply(conn, xcb_get_input_focus(conn), nullptr);
    if (!focus)
        return false;
    xcb_window_t current = focus->focus;
    free(focus);
    // The focus may sit on a child of the top-level window: walk up to the root.
    for (int depth = 0; depth < kMaxDepth; ++depth) {
        if (current == window)
            return true;
        if (current == XCB_WINDOW_NONE || current == XCB_INPUT_FOCUS_POINTER_ROOT
            || current == x->root())
            return false;
        auto* tree = xcb_query_tree_reply(conn, xcb_query_tree(conn, current), nullptr);
        if (!tree)
            return false;
        current = tree->parent;
        free(tree);
    }
    return false;
}

QStringList X11WindowFocus::programNames(WindowId window)
{
    X11Connection* x = X11Connection::shared();
    if (!x || window == XCB_WINDOW_NONE)
        return {};
    // WM_CLASS holds two NUL-terminated strings: instance, then class.
    QStringList names;
    const QByteArray value = x->rawProperty(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 256);
    for (const QByteArray& part : value.split('\0')) {
        if (!part.isEmpty())
            names.append(QString::fromLocal8Bit(part));
    }
    return names;
}
