#pragma once

#include "platform/FrontApplication.h"

#include <QList>
#include <xcb/res.h>
#include <xcb/xcb.h>

// Finds the program an X window belongs to, as X tells it. A window that names itself
// (WM_CLASS) says so; a helper window that names nothing, as toolkits own the clipboard
// from, is followed to the window it is transient for and to its client leader, then to
// the other top-level windows of the client that made it (a tray program's hidden ones).
// Where no class is found on the way, the process (its _NET_WM_PID, else the process of
// the client, through X-Resource) is looked up among the windows the window manager shows,
// and last named by its executable (see WindowProgram::byProcess). The first questions go
// out as the lookup is made; follow() takes the answers and asks what they point to, to
// the end. One thread and one connection, which must outlive the lookup.
class X11WindowProgram
{
public:
    // The atoms the lookup reads, interned once by the connection's owner.
    struct Atoms {
        xcb_atom_t pid = XCB_ATOM_NONE; // _NET_WM_PID
        xcb_atom_t leader = XCB_ATOM_NONE; // WM_CLIENT_LEADER
        xcb_atom_t clientList = XCB_ATOM_NONE; // _NET_CLIENT_LIST
    };

    X11WindowProgram(xcb_connection_t* conn, const Atoms& atoms, xcb_window_t window);
    // Lets go of answers never taken.
    ~X11WindowProgram();
    X11WindowProgram(const X11WindowProgram&) = delete;
    X11WindowProgram& operator=(const X11WindowProgram&) = delete;

    // Takes the first answers and asks about the windows and the process they point to,
    // until the program is named. Done before the owner is asked for its copy: a copy tool
    // quits, and its windows go, once it has been read. finish() does it where it has not
    // been done.
    void follow();
    // The program found; empty where nothing names it.
    WindowProgram finish();

private:
    // The questions about one window.
    struct Asked {
        xcb_window_t window = XCB_WINDOW_NONE;
        xcb_get_property_cookie_t wmClass{};
        xcb_get_property_cookie_t pid{};
        xcb_get_property_cookie_t leader{};
        xcb_get_property_cookie_t transientFor{};
    };
    struct Told {
        WindowProgram program;
        xcb_window_t leader = XCB_WINDOW_NONE;
        xcb_window_t transientFor = XCB_WINDOW_NONE;
    };
    Asked ask(xcb_window_t window, bool links);
    Told take(const Asked& asked, bool links);
    // The other top-level windows of the client that made the first window.
    QList<xcb_window_t> takeClientWindows(const QList<xcb_window_t>& known);
    void discard(const Asked& asked);
    // The class of the shown window whose process is `pid`.
    WindowProgram shownWindowOf(qint64 pid);
    // The process of the client that made the window, from X-Resource.
    qint64 takeClientPid();

    xcb_connection_t* conn_;
    Atoms atoms_;
    Asked first_;
    bool hasClient_ = false;
    xcb_res_query_client_ids_cookie_t client_{};
    xcb_query_tree_cookie_t topLevels_{};
    bool followed_ = false;
    WindowProgram found_;
};
