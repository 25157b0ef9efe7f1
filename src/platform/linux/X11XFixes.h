#pragma once

#include <cstdint>
#include <optional>
#include <xcb/xcb.h>

// A connection of its own to the display, with XFixes ready for selection events.
struct XFixesConnection {
    xcb_connection_t* connection = nullptr;
    // The number of XFixes' first event on that connection.
    uint8_t firstEvent = 0;
};

// Nothing, and no connection left open, when there is no display or it lacks XFixes.
std::optional<XFixesConnection> connectWithXFixes();
