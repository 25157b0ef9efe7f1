#pragma once

// Moments in an X session that tests wait for instead of waiting a while: the server, or
// the window manager, has handled everything sent before.
#include "platform/linux/X11Connection.h"
#include "support/TestSupport.h"

#include <cstdlib>
#include <cstring>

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
