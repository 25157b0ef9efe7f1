#pragma once

// Whether a program's tray icon is docked, seen from outside through the X server: an
// icon is docked once the tray has embedded its window (XEmbed), that is once a viewable
// window of the program lies inside a window of another program. Top-level windows lie
// in the window manager's frames, which belong to no program, and so never count.
#include <QByteArray>
#include <cstdlib>
#include <poll.h>
#include <xcb/xcb.h>

// The process that names itself owner of `window` (_NET_WM_PID), 0 when none does.
inline qint64 windowProcess(xcb_connection_t* connection, xcb_atom_t pidAtom, xcb_window_t window)
{
    xcb_get_property_reply_t* reply = xcb_get_property_reply(connection,
        xcb_get_property(connection, 0, window, pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
    qint64 pid = 0;
    if (reply && xcb_get_property_value_length(reply) == 4)
        pid = *static_cast<const uint32_t*>(xcb_get_property_value(reply));
    std::free(reply);
    return pid;
}

inline bool isViewable(xcb_connection_t* connection, xcb_window_t window)
{
    xcb_get_window_attributes_reply_t* reply = xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, window), nullptr);
    const bool viewable = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(reply);
    return viewable;
}

class TrayDock
{
public:
    TrayDock()
        : connection_(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(connection_))
            return;
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        // Windows made, moved into another and shown, on the whole screen: a tray docks an
        // icon by moving the program's window into its own and showing it there.
        listen(root_);
        const QByteArray name("_NET_WM_PID");
        xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(connection_,
            xcb_intern_atom(connection_, 0, uint16_t(name.size()), name.constData()), nullptr);
        if (atom) {
            pidAtom_ = atom->atom;
            std::free(atom);
        }
    }
    ~TrayDock() { xcb_disconnect(connection_); }
    TrayDock(const TrayDock&) = delete;
    TrayDock& operator=(const TrayDock&) = delete;

    bool isValid() const { return pidAtom_ != XCB_ATOM_NONE; }

    // Waits up to `timeoutMs` for the X server to report a window made, moved into another
    // window or shown; true when one was (only then can the dock have changed). Sleeps on
    // the connection meanwhile instead of reading the window tree again and again.
    bool awaitWindowChange(int timeoutMs)
    {
        pollfd watched{xcb_get_file_descriptor(connection_), POLLIN, 0};
        bool changed = takeWindowChanges();
        if (!changed && timeoutMs > 0 && poll(&watched, 1, timeoutMs) > 0)
            changed = takeWindowChanges();
        return changed;
    }

    // Whether a viewable window of process `pid` sits inside another process's window.
    bool isDocked(qint64 pid) { return iconWindow(pid) != XCB_WINDOW_NONE; }
    // That window, or none.
    xcb_window_t iconWindow(qint64 pid)
    {
        return isValid() ? search(root_, 0, pid) : xcb_window_t(XCB_WINDOW_NONE);
    }

private:
    void listen(xcb_window_t window)
    {
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, window, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(connection_);
    }
    // Reads the events that came in; every window made is listened to in turn, so that
    // its own children and its being moved and shown are heard of too.
    bool takeWindowChanges()
    {
        bool changed = false;
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            switch (event->response_type & 0x7f) {
            case XCB_CREATE_NOTIFY:
                listen(reinterpret_cast<xcb_create_notify_event_t*>(event)->window);
                changed = true;
                break;
            case XCB_REPARENT_NOTIFY:
            case XCB_MAP_NOTIFY:
                changed = true;
                break;
            default:
                break;
            }
            std::free(event);
        }
        return changed;
    }

    // `owner` is the process of the nearest ancestor that names one, 0 for none.
    xcb_window_t search(xcb_window_t window, qint64 owner, qint64 pid)
    {
        xcb_query_tree_reply_t* tree
            = xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window), nullptr);
        if (!tree)
            return XCB_WINDOW_NONE;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        const int count = xcb_query_tree_children_length(tree);
        xcb_window_t found = XCB_WINDOW_NONE;
        for (int i = 0; i < count && found == XCB_WINDOW_NONE; ++i) {
            const qint64 childPid = windowProcess(connection_, pidAtom_, children[i]);
            if (childPid == pid && owner != 0 && owner != pid) {
                if (isViewable(connection_, children[i]))
                    found = children[i];
            } else {
                found = search(children[i], childPid != 0 ? childPid : owner, pid);
            }
        }
        std::free(tree);
        return found;
    }

    xcb_connection_t* connection_;
    xcb_window_t root_ = XCB_WINDOW_NONE;
    xcb_atom_t pidAtom_ = XCB_ATOM_NONE;
};
