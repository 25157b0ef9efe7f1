#pragma once

// Moments in an X session that tests wait for instead of waiting a while: the server, or
// the window manager, has handled everything sent before.
#include "platform/linux/X11Connection.h"
#include "support/TestSupport.h"

#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QWindow>
#include <cstdlib>
#include <cstring>
#include <optional>

// The X server has handled every request this program sent so far: input it synthesised
// has been delivered, windows it mapped are mapped.
inline bool xRoundTrip()
{
    X11Connection* x = X11Connection::shared();
    if (!x)
        return false;
    xcb_connection_t* c = x->connection();
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    return true;
}

// The window manager has handled everything that happened before the call (maps, focus
// changes): it answers a request for frame extents, which it reads after those, by setting
// a property on a window of ours. False when it has not answered within `timeoutMs`.
inline bool windowManagerRoundTrip(int timeoutMs = 30000)
{
    X11Connection* x = X11Connection::shared();
    if (!x)
        return false;
    xcb_connection_t* c = x->connection();
    const xcb_window_t probe = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, probe, x->root(), 0, 0, 1, 1, 0,
        XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    const xcb_atom_t extents = x->atom("_NET_FRAME_EXTENTS");
    xcb_client_message_event_t request;
    std::memset(&request, 0, sizeof request);
    request.response_type = XCB_CLIENT_MESSAGE;
    request.format = 32;
    request.window = probe;
    request.type = x->atom("_NET_REQUEST_FRAME_EXTENTS");
    xcb_send_event(c, false, x->root(),
        XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
        reinterpret_cast<const char*>(&request));
    xcb_flush(c);
    const bool answered = waitUntil(
        [&] { return !x->rawProperty(probe, extents, XCB_ATOM_CARDINAL, 4).isEmpty(); }, timeoutMs);
    xcb_destroy_window(c, probe);
    xcb_flush(c);
    return answered;
}

// The process whose window has the keyboard now, as the X server routes keys: the pid
// its focused window (or the nearest ancestor that names one) gives. Nothing when no
// window of a named process has it. Our own windows count as this process's.
inline std::optional<qint64> keyboardFocusProcess()
{
    X11Connection* x = X11Connection::shared();
    if (!x)
        return std::nullopt;
    xcb_connection_t* c = x->connection();
    auto* focus = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    if (!focus)
        return std::nullopt;
    xcb_window_t window = focus->focus;
    free(focus);
    const xcb_atom_t pid = x->atom("_NET_WM_PID");
    // Windows nest only a few levels deep.
    for (int depth = 0; depth < 64; ++depth) {
        if (window == XCB_WINDOW_NONE || window == XCB_INPUT_FOCUS_POINTER_ROOT
            || window == x->root())
            return std::nullopt;
        if (const auto named = x->cardinalProperty(window, pid))
            return qint64(*named);
        auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
        if (!tree)
            return std::nullopt;
        window = tree->parent;
        free(tree);
    }
    return std::nullopt;
}

// Brings Qt's idea of the X server's time up to now, as the press of a hot key does in
// the program: a request for the keyboard carries that time, and the server ignores one
// older than its last change of focus. A property change on `window`, one of ours, comes
// back as an event that Qt takes the time from; false when it has not come back within
// `timeoutMs`.
inline bool catchUpWithServerTime(QWindow* window, int timeoutMs = 30000)
{
    X11Connection* x = X11Connection::shared();
    if (!x || !window)
        return false;
    struct Watch : QAbstractNativeEventFilter {
        xcb_window_t window = XCB_WINDOW_NONE;
        xcb_atom_t atom = XCB_ATOM_NONE;
        bool seen = false;
        bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
        {
            const auto* event = static_cast<xcb_generic_event_t*>(message);
            if (type == "xcb_generic_event_t"
                && (event->response_type & ~0x80) == XCB_PROPERTY_NOTIFY) {
                const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
                seen = seen || (notify->window == window && notify->atom == atom);
            }
            // Qt handles the event after this, and reads its time.
            return false;
        }
    } watch;
    watch.window = xcb_window_t(window->winId());
    watch.atom = x->atom("_VX_TEST_TIME");
    QAbstractEventDispatcher::instance()->installNativeEventFilter(&watch);
    // Appending nothing changes nothing but still reports a change.
    xcb_change_property(x->connection(), XCB_PROP_MODE_APPEND, watch.window, watch.atom,
        XCB_ATOM_INTEGER, 32, 0, nullptr);
    xcb_flush(x->connection());
    const bool seen = waitUntil([&] { return watch.seen; }, timeoutMs);
    QAbstractEventDispatcher::instance()->removeNativeEventFilter(&watch);
    return seen;
}
