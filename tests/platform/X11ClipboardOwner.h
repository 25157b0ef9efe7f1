#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <xcb/xcb.h>

// Another program's copy, as the clipboard's readers meet it: owns CLIPBOARD on an X
// connection of its own and serves one text in the usual text forms. One thread only.
class X11ClipboardOwner
{
public:
    X11ClipboardOwner()
        : conn_(xcb_connect(nullptr, nullptr))
    {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(conn_)).data;
        window_ = xcb_generate_id(conn_);
        xcb_create_window(conn_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0,
            XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        clipboard_ = atom("CLIPBOARD");
        targets_ = atom("TARGETS");
        texts_ = {atom("UTF8_STRING"), atom("text/plain;charset=utf-8"), XCB_ATOM_STRING,
            atom("TEXT"), atom("text/plain")};
    }
    ~X11ClipboardOwner() { xcb_disconnect(conn_); }
    X11ClipboardOwner(const X11ClipboardOwner&) = delete;
    X11ClipboardOwner& operator=(const X11ClipboardOwner&) = delete;

    // Takes the clipboard over with `text`: a change every XFixes client is told of.
    void take(const QByteArray& text)
    {
        text_ = text;
        xcb_set_selection_owner(conn_, window_, clipboard_, XCB_CURRENT_TIME);
        xcb_flush(conn_);
    }

    // Answers the requests for the text until `deadline`, or with `untilRead` until the
    // text itself has been handed out; whether it was.
    bool serve(QDeadlineTimer deadline, bool untilRead)
    {
        bool read = false;
        for (;;) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(conn_)) {
                if ((event->response_type & 0x7f) == XCB_SELECTION_REQUEST)
                    read |= answer(*reinterpret_cast<xcb_selection_request_event_t*>(event));
                free(event);
            }
            if ((read && untilRead) || deadline.hasExpired() || xcb_connection_has_error(conn_))
                return read;
            pollfd fd{xcb_get_file_descriptor(conn_), POLLIN, 0};
            ::poll(&fd, 1, int(std::max<qint64>(1, deadline.remainingTime())));
        }
    }

private:
    xcb_atom_t atom(const char* name)
    {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            conn_, xcb_intern_atom(conn_, 0, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return value;
    }

    // Whether the request was for the text.
    bool answer(const xcb_selection_request_event_t& request)
    {
        xcb_selection_notify_event_t notify{};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.time = request.time;
        notify.requestor = request.requestor;
        notify.selection = request.selection;
        notify.target = request.target;
        notify.property = request.property;
        const bool text = texts_.contains(request.target);
        if (request.target == targets_) {
            QList<xcb_atom_t> offered{targets_};
            offered += texts_;
            xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, request.requestor, request.property,
                XCB_ATOM_ATOM, 32, uint32_t(offered.size()), offered.constData());
        } else if (text) {
            xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, request.requestor, request.property,
                request.target, 8, uint32_t(text_.size()), text_.constData());
        } else {
            notify.property = XCB_ATOM_NONE;
        }
        xcb_send_event(conn_, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT,
            reinterpret_cast<const char*>(&notify));
        xcb_flush(conn_);
        return text;
    }

    xcb_connection_t* conn_;
    xcb_window_t window_ = XCB_WINDOW_NONE;
    xcb_atom_t clipboard_ = XCB_ATOM_NONE;
    xcb_atom_t targets_ = XCB_ATOM_NONE;
    QList<xcb_atom_t> texts_;
    QByteArray text_;
};
