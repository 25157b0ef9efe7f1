#include "platform/linux/X11PrimarySelection.h"

#include "platform/linux/X11Connection.h"

#include <QDeadlineTimer>
#include <QSocketNotifier>
#include <cstdlib>
#include <poll.h>
#include <xcb/xfixes.h>

namespace
{

// Selections larger than this are not text anyone selected to read.
constexpr uint32_t kMaxLongs = 1 << 20;

struct Freer {
    void operator()(void* p) const { free(p); }
};
template <typename T> using Reply = std::unique_ptr<T, Freer>;

} // namespace

X11PrimarySelection::X11PrimarySelection(QObject* parent)
    : QObject(parent)
{
    if (!X11Connection::shared())
        return;
    xcb_connection_t* conn = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(conn)) {
        xcb_disconnect(conn);
        return;
    }
    const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(conn, &xcb_xfixes_id);
    if (!xfixes || !xfixes->present) {
        xcb_disconnect(conn);
        return;
    }
    // XFixes answers nothing else before its version is asked.
    free(xcb_xfixes_query_version_reply(conn,
        xcb_xfixes_query_version(conn, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION),
        nullptr));

    conn_ = conn;
    const xcb_setup_t* setup = xcb_get_setup(conn_);
    root_ = xcb_setup_roots_iterator(setup).data->root;
    idMask_ = setup->resource_id_mask;
    xfixesEvent_ = xfixes->first_event;
    property_ = atom("VX_PRIMARY_READ");

    // Never mapped; it receives the converted text and the owner-change events.
    window_ = xcb_generate_id(conn_);
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(conn_, XCB_COPY_FROM_PARENT, window_, root_, 0, 0, 1, 1, 0,
        XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
    xcb_xfixes_select_selection_input(conn_, window_, primary_,
        XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER
            | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY
            | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    xcb_flush(conn_);

    notifier_
        = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(conn_), QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &X11PrimarySelection::drain);
}

X11PrimarySelection::~X11PrimarySelection()
{
    notifier_.reset();
    if (conn_)
        xcb_disconnect(conn_);
}

xcb_atom_t X11PrimarySelection::atom(const char* name)
{
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        conn_, xcb_intern_atom(conn_, 0, uint16_t(strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

void X11PrimarySelection::drain()
{
    while (xcb_generic_event_t* event = xcb_poll_for_event(conn_)) {
        handle(event);
        free(event);
    }
}

void X11PrimarySelection::handle(xcb_generic_event_t* event)
{
    if ((event->response_type & 0x7f) != xfixesEvent_ + XCB_XFIXES_SELECTION_NOTIFY)
        return;
    changedAt_ = reinterpret_cast<xcb_xfixes_selection_notify_event_t*>(event)->timestamp;
}

bool X11PrimarySelection::sameClient(xcb_window_t a, xcb_window_t b) const
{
    // Every resource a client creates carries the client's own base in its high bits.
    return a != XCB_WINDOW_NONE && b != XCB_WINDOW_NONE && (a & ~idMask_) == (b & ~idMask_);
}

PrimaryOwner X11PrimarySelection::owner()
{
    PrimaryOwner result;
    if (!conn_ || xcb_connection_has_error(conn_))
        return result;
    // The reply comes after every event the server sent before it, so the owner changes
    // up to now are all read once it is here.
    Reply<xcb_get_selection_owner_reply_t> reply(
        xcb_get_selection_owner_reply(conn_, xcb_get_selection_owner(conn_, primary_), nullptr));
    drain();
    if (!reply || reply->owner == XCB_WINDOW_NONE)
        return result;

    result.present = true;
    X11Connection* qt = X11Connection::shared();
    const uint32_t qtBase = qt ? xcb_get_setup(qt->connection())->resource_id_base : 0;
    result.ours = (reply->owner & ~idMask_) == qtBase || sameClient(reply->owner, window_);
    if (const auto active = qt ? qt->activeWindow() : std::nullopt)
        result.ofActiveWindow = sameClient(reply->owner, *active);
    result.changedAt = changedAt_;
    return result;
}

xcb_generic_event_t* X11PrimarySelection::waitFor(
    const std::function<bool(xcb_generic_event_t*)>& wanted, const QDeadlineTimer& deadline)
{
    for (;;) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(conn_)) {
            if (wanted(event))
                return event;
            handle(event);
            free(event);
        }
        if (xcb_connection_has_error(conn_))
            return nullptr;
        const qint64 left = deadline.remainingTime();
        if (left == 0)
            return nullptr;
        pollfd fd = {xcb_get_file_descriptor(conn_), POLLIN, 0};
        if (::poll(&fd, 1, int(left)) <= 0 && deadline.hasExpired())
            return nullptr;
    }
}

std::optional<QByteArray> X11PrimarySelection::convert(
    xcb_atom_t target, const QDeadlineTimer& deadline)
{
    xcb_delete_property(conn_, window_, property_);
    xcb_convert_selection(conn_, window_, primary_, target, property_, XCB_CURRENT_TIME);
    xcb_flush(conn_);
    xcb_generic_event_t* notify = waitFor(
        [this](xcb_generic_event_t* e) {
            return (e->response_type & 0x7f) == XCB_SELECTION_NOTIFY
                && reinterpret_cast<xcb_selection_notify_event_t*>(e)->requestor == window_;
        },
        deadline);
    if (!notify)
        return std::nullopt;
    const bool refused
        = reinterpret_cast<xcb_selection_notify_event_t*>(notify)->property == XCB_ATOM_NONE;
    free(notify);
    if (refused)
        return std::nullopt;

    auto take = [this]() -> std::optional<std::pair<xcb_atom_t, QByteArray>> {
        Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(conn_,
            xcb_get_property(conn_, 1, window_, property_, XCB_GET_PROPERTY_TYPE_ANY, 0, kMaxLongs),
            nullptr));
        if (!reply || reply->bytes_after > 0)
            return std::nullopt;
        return std::pair(reply->type,
            QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                xcb_get_property_value_length(reply.get())));
    };
    auto first = take();
    if (!first)
        return std::nullopt;
    if (first->first != atom("INCR"))
        return first->second;

    // Large selections come in pieces: each new value of the property is the next one,
    // and an empty one ends it. Deleting the property above asked for the first.
    QByteArray whole;
    for (;;) {
        xcb_generic_event_t* piece = waitFor(
            [this](xcb_generic_event_t* e) {
                if ((e->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
                    return false;
                auto* p = reinterpret_cast<xcb_property_notify_event_t*>(e);
                return p->window == window_ && p->atom == property_
                    && p->state == XCB_PROPERTY_NEW_VALUE;
            },
            deadline);
        if (!piece)
            return std::nullopt;
        free(piece);
        auto next = take();
        if (!next || whole.size() + next->second.size() > qsizetype(kMaxLongs) * 4)
            return std::nullopt;
        if (next->second.isEmpty())
            return whole;
        whole += next->second;
    }
}

std::optional<QString> X11PrimarySelection::text(int timeoutMs)
{
    if (!conn_ || xcb_connection_has_error(conn_))
        return std::nullopt;
    const QDeadlineTimer deadline(timeoutMs);
    if (auto utf8 = convert(atom("UTF8_STRING"), deadline))
        return QString::fromUtf8(*utf8);
    if (auto latin1 = convert(XCB_ATOM_STRING, deadline))
        return QString::fromLatin1(*latin1);
    return std::nullopt;
}
