#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>
#include <xcb/xcb.h>

// The X connection the platform layer talks through: Qt's own when Qt runs on xcb
// (so that events reach Qt's native event filters), otherwise one opened on $DISPLAY
// for queries only. Main thread only.
class X11Connection
{
public:
    static X11Connection* shared(); // nullptr when there is no X server
    ~X11Connection();

    xcb_connection_t* connection() const { return conn_; }
    xcb_window_t root() const { return root_; }
    xcb_atom_t atom(const char* name);

    std::optional<xcb_window_t> windowProperty(xcb_window_t w, xcb_atom_t prop);
    std::optional<quint32> cardinalProperty(xcb_window_t w, xcb_atom_t prop);
    QByteArray rawProperty(
        xcb_window_t w, xcb_atom_t prop, xcb_atom_t type, quint32 maxLongs = 1024);

    // The window manager's active window (EWMH _NET_ACTIVE_WINDOW); nullopt when none is
    // active or the window manager does not say.
    std::optional<xcb_window_t> activeWindow();

private:
    X11Connection(xcb_connection_t* conn, xcb_window_t root, bool owned);
    // The first 32-bit value of a property of `type`.
    std::optional<quint32> value32(xcb_window_t w, xcb_atom_t prop, xcb_atom_t type);

    xcb_connection_t* conn_;
    xcb_window_t root_;
    bool owned_;
    QHash<QByteArray, xcb_atom_t> atoms_;
};
