#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <optional>
#include <poll.h>
#include <utility>
#include <xcb/xcb.h>

// The atom of that name on `conn`, made when missing.
inline xcb_atom_t internAtom(xcb_connection_t* conn, const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        conn, xcb_intern_atom(conn, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return value;
}

// Another program's copy, as the clipboard's readers meet it: owns CLIPBOARD on an X
// connection of its own and serves one text in the usual text forms. One thread only.
// Keeps a record of each copy it made and each request it answered, on the monotonic
// clock in ms, to line up with what the readers saw.
class X11ClipboardOwner
{
public:
    struct Taken {
        qint64 atMs = 0;
        // Of the request that took the clipboard over: an event carries the number of the
        // last request the server had done when it made the event.
        uint32_t sequence = 0;
    };
    struct Answered {
        xcb_window_t requestor = XCB_WINDOW_NONE;
        xcb_atom_t property = XCB_ATOM_NONE;
        xcb_atom_t target = XCB_ATOM_NONE;
        qint64 atMs = 0;
        // The copy that was the clipboard's when the server passed the request on, and the
        // one whose content it was given; they differ when the owner took the next one
        // over before it came to the request.
        int askedFor = -1;
        int served = -1;
        bool text = false;
    };

    // The clock of the record: CLOCK_MONOTONIC, in ms.
    static qint64 monotonicMs()
    {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
    }

    X11ClipboardOwner()
        : conn_(xcb_connect(nullptr, nullptr))
    {
        window_ = otherWindow();
        clipboard_ = atom("CLIPBOARD");
        targets_ = atom("TARGETS");
        texts_ = {atom("UTF8_STRING"), atom("text/plain;charset=utf-8"), XCB_ATOM_STRING,
            atom("TEXT"), atom("text/plain")};
    }
    // The answers sent last are done before the connection closes: a connection closed with
    // events unread is reset, and the server drops the requests it had not done yet.
    ~X11ClipboardOwner()
    {
        sync();
        xcb_disconnect(conn_);
    }
    X11ClipboardOwner(const X11ClipboardOwner&) = delete;
    X11ClipboardOwner& operator=(const X11ClipboardOwner&) = delete;

    // Takes the clipboard over with `text`: a change every XFixes client is told of.
    void take(const QByteArray& text)
    {
        text_ = text;
        const xcb_void_cookie_t cookie
            = xcb_set_selection_owner(conn_, window_, clipboard_, XCB_CURRENT_TIME);
        xcb_flush(conn_);
        taken_.append({monotonicMs(), cookie.sequence});
    }

    // From now on lists `formats` as what it offers and leaves every request for one of them
    // unanswered, as a program that has hung does.
    void hangAfterListing(const QList<QByteArray>& formats)
    {
        hung_ = QList<xcb_atom_t>();
        for (const QByteArray& format : formats)
            hung_->append(atom(format.constData()));
    }

    // From now on also lists `format`, served with `bytes`, or refused when they are
    // empty, as a program that cannot make one of the forms it offers does.
    void offerAlso(const QByteArray& format, const QByteArray& bytes)
    {
        extras_.append({atom(format.constData()), bytes});
    }

    // From now on hands a text longer than `pieceBytes` over in pieces of that size (the
    // INCR protocol), each `pauseMs` after the reader asked for it, as a program that
    // sends a large copy slowly does. A transfer begun goes on after the clipboard was
    // taken over, until its last piece or until its reader's window is gone.
    void sendSlowly(int pieceBytes, int pauseMs)
    {
        pieceBytes_ = pieceBytes;
        pauseMs_ = pauseMs;
    }
    // The pieces of such transfers sent so far, and the transfers ended by their empty
    // last piece: readable from other threads.
    int piecesSent() const { return piecesSent_.load(); }
    int transfersEnded() const { return transfersEnded_.load(); }

    xcb_window_t window() const { return window_; }
    // One more top-level window of this program, never shown, as a tray program keeps.
    xcb_window_t otherWindow()
    {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(conn_)).data;
        const xcb_window_t w = xcb_generate_id(conn_);
        xcb_create_window(conn_, XCB_COPY_FROM_PARENT, w, screen->root, 0, 0, 1, 1, 0,
            XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        return w;
    }
    // Destroys one of its windows at once, as a program that quits takes its windows down.
    void destroyWindow(xcb_window_t w)
    {
        xcb_destroy_window(conn_, w);
        sync();
    }
    const QList<Taken>& taken() const { return taken_; }
    const QList<Answered>& answered() const { return answered_; }
    // The name of an atom met in the record.
    QByteArray atomName(xcb_atom_t atom)
    {
        xcb_get_atom_name_reply_t* reply
            = xcb_get_atom_name_reply(conn_, xcb_get_atom_name(conn_, atom), nullptr);
        const QByteArray name = reply
            ? QByteArray(xcb_get_atom_name_name(reply), xcb_get_atom_name_name_length(reply))
            : QByteArray();
        free(reply);
        return name;
    }

    // Waits until the server has done every request made so far.
    void sync() { free(xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr)); }

    // Called with each request's target before it is answered.
    void beforeEachAnswer(std::function<void(xcb_atom_t target)> call)
    {
        beforeAnswer_ = std::move(call);
    }
    xcb_atom_t targetsAtom() const { return targets_; }

    enum class Until { deadline, textRead, replaced, transfersDone };
    // Answers the requests until `deadline`, until the text itself has been handed out, or
    // until another owner has taken the clipboard over (the requests made before are
    // answered, as an owner that quits then does); whether the text was handed out.
    bool serve(QDeadlineTimer deadline, Until until)
    {
        bool read = false;
        bool replaced = false;
        for (;;) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(conn_)) {
                pieceAsked(event);
                replaced |= (event->response_type & 0x7f) == XCB_SELECTION_CLEAR;
                if ((event->response_type & 0x7f) == XCB_SELECTION_REQUEST && !replaced) {
                    const auto& request = *reinterpret_cast<xcb_selection_request_event_t*>(event);
                    const int askedFor = copyAt(request.sequence);
                    const int served = int(taken_.size()) - 1;
                    if (beforeAnswer_)
                        beforeAnswer_(request.target);
                    const bool text = answer(request, text_);
                    read |= text;
                    answered_.append({request.requestor, request.property, request.target,
                        monotonicMs(), askedFor, served, text});
                }
                free(event);
            }
            qint64 wait = deadline.remainingTime();
            for (Transfer& transfer : transfers_) {
                if (transfer.due < 0)
                    continue;
                if (transfer.due <= monotonicMs())
                    sendPiece(transfer);
                else
                    wait = std::min(wait, transfer.due - monotonicMs());
            }
            transfers_.removeIf([](const Transfer& t) { return t.done; });
            const bool transfersDone = transfers_.isEmpty() && transfersEnded_.load() > 0;
            if ((read && until == Until::textRead) || (replaced && until == Until::replaced)
                || (transfersDone && until == Until::transfersDone) || deadline.hasExpired()
                || xcb_connection_has_error(conn_))
                return read;
            pollfd fd{xcb_get_file_descriptor(conn_), POLLIN, 0};
            ::poll(&fd, 1, int(std::max<qint64>(1, wait)));
        }
    }

private:
    // The copy that was the clipboard's after the server had done the request numbered
    // `sequence` (its low 16 bits, as events carry it).
    int copyAt(uint16_t sequence) const
    {
        const uint32_t last = taken_.isEmpty() ? 0 : taken_.last().sequence;
        // The full number: the latest at or before the last request made.
        uint32_t full = (last & ~uint32_t(0xffff)) | sequence;
        if (full > last + 0x8000)
            full -= 0x10000;
        else if (full + 0x8000 < last)
            full += 0x10000;
        for (qsizetype i = taken_.size() - 1; i >= 0; --i) {
            if (taken_.at(i).sequence <= full)
                return int(i);
        }
        return -1;
    }

    xcb_atom_t atom(const char* name) { return internAtom(conn_, name); }

    // Whether the request was for the text.
    bool answer(const xcb_selection_request_event_t& request, const QByteArray& content)
    {
        xcb_selection_notify_event_t notify{};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.time = request.time;
        notify.requestor = request.requestor;
        notify.selection = request.selection;
        notify.target = request.target;
        notify.property = request.property;
        const bool text = texts_.contains(request.target);
        if (hung_ && request.target != targets_)
            return false;
        const auto extra = std::find_if(extras_.cbegin(), extras_.cend(),
            [&](const auto& e) { return e.first == request.target; });
        if (request.target == targets_) {
            QList<xcb_atom_t> offered{targets_};
            offered += hung_ ? *hung_ : texts_;
            for (const auto& [format, bytes] : extras_)
                offered.append(format);
            xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, request.requestor, request.property,
                XCB_ATOM_ATOM, 32, uint32_t(offered.size()), offered.constData());
        } else if (extra != extras_.cend() && !extra->second.isEmpty()) {
            xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, request.requestor, request.property,
                request.target, 8, uint32_t(extra->second.size()), extra->second.constData());
        } else if (text && pieceBytes_ > 0 && content.size() > pieceBytes_) {
            const uint32_t size = uint32_t(content.size());
            xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, request.requestor, request.property,
                atom("INCR"), 32, 1, &size);
            const uint32_t events
                = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
            xcb_change_window_attributes(conn_, request.requestor, XCB_CW_EVENT_MASK, &events);
            transfers_.append({request.requestor, request.property, request.target, content});
        } else if (text) {
            xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, request.requestor, request.property,
                request.target, 8, uint32_t(content.size()), content.constData());
        } else {
            notify.property = XCB_ATOM_NONE;
        }
        xcb_send_event(conn_, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT,
            reinterpret_cast<const char*>(&notify));
        xcb_flush(conn_);
        return text;
    }

    // One text handed over in pieces.
    struct Transfer {
        xcb_window_t requestor;
        xcb_atom_t property;
        xcb_atom_t target;
        QByteArray content;
        qsizetype sent = 0;
        // When the next piece goes, once the reader has taken the last; -1 until then.
        qint64 due = -1;
        bool done = false;
    };

    // The reader took a piece (deleted the property): the next goes after the pause. A
    // reader's window gone ends its transfer.
    void pieceAsked(const xcb_generic_event_t* event)
    {
        const int type = event->response_type & 0x7f;
        for (Transfer& transfer : transfers_) {
            if (type == XCB_PROPERTY_NOTIFY) {
                const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event);
                if (change->window == transfer.requestor && change->atom == transfer.property
                    && change->state == XCB_PROPERTY_DELETE && transfer.due < 0)
                    transfer.due = monotonicMs() + pauseMs_;
            } else if (type == XCB_DESTROY_NOTIFY) {
                const auto* gone = reinterpret_cast<const xcb_destroy_notify_event_t*>(event);
                if (gone->window == transfer.requestor)
                    transfer.done = true;
            }
        }
    }

    void sendPiece(Transfer& transfer)
    {
        const qsizetype size
            = std::min<qsizetype>(pieceBytes_, transfer.content.size() - transfer.sent);
        xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, transfer.requestor, transfer.property,
            transfer.target, 8, uint32_t(size), transfer.content.constData() + transfer.sent);
        xcb_flush(conn_);
        transfer.sent += size;
        transfer.due = -1;
        if (size == 0) {
            transfer.done = true;
            ++transfersEnded_;
        } else {
            ++piecesSent_;
        }
    }

    int pieceBytes_ = 0;
    int pauseMs_ = 0;
    QList<Transfer> transfers_;
    std::atomic<int> piecesSent_{0};
    std::atomic<int> transfersEnded_{0};
    xcb_connection_t* conn_;
    xcb_window_t window_ = XCB_WINDOW_NONE;
    xcb_atom_t clipboard_ = XCB_ATOM_NONE;
    xcb_atom_t targets_ = XCB_ATOM_NONE;
    QList<xcb_atom_t> texts_;
    QByteArray text_;
    QList<Taken> taken_;
    QList<Answered> answered_;
    std::function<void(xcb_atom_t)> beforeAnswer_;
    std::optional<QList<xcb_atom_t>> hung_;
    QList<std::pair<xcb_atom_t, QByteArray>> extras_;
};
