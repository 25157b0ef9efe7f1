#include "platform/linux/X11XFixes.h"

#include <cstdlib>
#include <xcb/xfixes.h>

std::optional<XFixesConnection> connectWithXFixes()
{
    xcb_connection_t* conn = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(conn)) {
        xcb_disconnect(conn);
        return std::nullopt;
    }
    const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(conn, &xcb_xfixes_id);
    if (!xfixes || !xfixes->present) {
        xcb_disconnect(conn);
        return std::nullopt;
    }
    // XFixes answers nothing else before its version is asked.
    free(xcb_xfixes_query_version_reply(conn,
        xcb_xfixes_query_version(conn, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION),
        nullptr));
    return XFixesConnection{conn, xfixes->first_event};
}
