#include "platform/linux/X11PrimarySelection.h"

#include "platform/linux/X11Connection.h"
#include "platform/linux/X11XFixes.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <cstdlib>
#include <cstring>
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
    const auto xfixes = connectWithXFixes();
    if (!xfixes)
        return;
    conn_ = xfixes->connection;
    const xcb_setup_t* setup = xcb_get_setup(conn_);
    root_ = xcb_setup_roots_iterator(setup).data->root;
    idMask_ = setup->resource_id_mask;
    xfixesEvent_ = xfixes->firstEvent;
    property_ = atom("VX_PRIMARY_READ");
    utf8_ = atom("UTF8_STRING");
    incr_ = atom("INCR");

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
    timeout_.setSingleShot(true);
    connect(&timeout_, &QTimer::timeout, this, [this] { finish(std::nullopt); });

    targets_ = atom("TARGETS");
    timestamp_ = atom("TIMESTAMP");
    lendTimeout_.setSingleShot(true);
    connect(&lendTimeout_, &QTimer::timeout, this, &X11PrimarySelection::giveBack);
    if (qGuiApp)
        qGuiApp->installNativeEventFilter(this);
}

X11PrimarySelection::~X11PrimarySelection()
{
    if (qGuiApp)
        qGuiApp->removeNativeEventFilter(this);
    lendTimeout_.stop();
    notifier_.reset();
    timeout_.stop();
    for (xcb_generic_event_t* event : held_)
        free(event);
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
    while (!held_.empty()) {
        xcb_generic_event_t* event = held_.front();
        held_.pop_front();
        handle(event);
        free(event);
    }
    while (xcb_generic_event_t* event = xcb_poll_for_event(conn_)) {
        handle(event);
        free(event);
    }
}

void X11PrimarySelection::takeOwnerChanges()
{
    bool held = false;
    while (xcb_generic_event_t* event = xcb_poll_for_event(conn_)) {
        if ((event->response_type & 0x7f) == xfixesEvent_ + XCB_XFIXES_SELECTION_NOTIFY) {
            handle(event);
            free(event);
        } else {
            held_.push_back(event);
            held = true;
        }
    }
    // The rest answer reads, whose callers must not run inside owner().
    if (held)
        QMetaObject::invokeMethod(this, &X11PrimarySelection::drain, Qt::QueuedConnection);
}

void X11PrimarySelection::handle(xcb_generic_event_t* event)
{
    const uint8_t type = event->response_type & 0x7f;
    if (type == xfixesEvent_ + XCB_XFIXES_SELECTION_NOTIFY) {
        changedAt_ = reinterpret_cast<xcb_xfixes_selection_notify_event_t*>(event)->timestamp;
        return;
    }
    if (reads_.empty())
        return;
    const Read& read = *reads_.front();
    if (type == XCB_SELECTION_NOTIFY) {
        auto* notify = reinterpret_cast<xcb_selection_notify_event_t*>(event);
        // A late answer to a read that gave up asked for another target.
        if (notify->requestor == window_ && notify->target == read.target && !read.incremental)
            converted(notify);
        return;
    }
    if (type == XCB_PROPERTY_NOTIFY && read.incremental) {
        auto* property = reinterpret_cast<xcb_property_notify_event_t*>(event);
        if (property->window == window_ && property->atom == property_
            && property->state == XCB_PROPERTY_NEW_VALUE)
            nextPiece();
    }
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
    takeOwnerChanges();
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

void X11PrimarySelection::readText(int timeoutMs, QObject* context, TextDone done)
{
    if (!conn_ || xcb_connection_has_error(conn_)) {
        done(std::nullopt);
        return;
    }
    auto read = std::make_unique<Read>();
    read->timeoutMs = timeoutMs;
    read->context = context;
    read->hasContext = context != nullptr;
    read->done = std::move(done);
    reads_.push_back(std::move(read));
    if (reads_.size() == 1)
        startNext();
}

void X11PrimarySelection::startNext()
{
    if (reads_.empty())
        return;
    Read& read = *reads_.front();
    // The time-out counts from the start of this read, not from when it was asked.
    read.deadline = QDeadlineTimer(read.timeoutMs);
    timeout_.start(read.timeoutMs);
    request(utf8_);
}

void X11PrimarySelection::request(xcb_atom_t target)
{
    Read& read = *reads_.front();
    read.target = target;
    xcb_delete_property(conn_, window_, property_);
    xcb_convert_selection(conn_, window_, primary_, target, property_, XCB_CURRENT_TIME);
    xcb_flush(conn_);
    // Events may already sit in the connection's queue, where the notifier cannot see them.
    QMetaObject::invokeMethod(this, &X11PrimarySelection::drain, Qt::QueuedConnection);
}

std::optional<std::pair<xcb_atom_t, QByteArray>> X11PrimarySelection::takeProperty()
{
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(conn_,
        xcb_get_property(conn_, 1, window_, property_, XCB_GET_PROPERTY_TYPE_ANY, 0, kMaxLongs),
        nullptr));
    if (!reply || reply->bytes_after > 0)
        return std::nullopt;
    return std::pair(reply->type,
        QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
            xcb_get_property_value_length(reply.get())));
}

void X11PrimarySelection::converted(const xcb_selection_notify_event_t* notify)
{
    if (notify->property == XCB_ATOM_NONE) {
        fallBack();
        return;
    }
    const auto value = takeProperty();
    if (!value) {
        fallBack();
        return;
    }
    Read& read = *reads_.front();
    if (value->first == incr_) {
        // Large selections come in pieces: each new value of the property is the next
        // one, and an empty one ends it. Deleting the property asked for the first.
        read.incremental = true;
        return;
    }
    // Some owners answer every target with what they hold (xclip with a picture): what is
    // not typed as text is none.
    if (value->first != utf8_ && value->first != XCB_ATOM_STRING) {
        fallBack();
        return;
    }
    finish(asText(value->first, value->second));
}

QString X11PrimarySelection::asText(xcb_atom_t type, const QByteArray& bytes) const
{
    return type == utf8_ ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes);
}

void X11PrimarySelection::nextPiece()
{
    Read& read = *reads_.front();
    const auto next = takeProperty();
    if (!next || read.whole.size() + next->second.size() > qsizetype(kMaxLongs) * 4) {
        finish(std::nullopt);
        return;
    }
    if (!next->second.isEmpty()) {
        if (next->first != utf8_ && next->first != XCB_ATOM_STRING) {
            finish(std::nullopt);
            return;
        }
        read.whole += next->second;
        read.type = next->first;
        return;
    }
    finish(asText(read.type, read.whole));
}

void X11PrimarySelection::fallBack()
{
    Read& read = *reads_.front();
    if (read.target == utf8_ && !read.deadline.hasExpired())
        request(XCB_ATOM_STRING);
    else
        finish(std::nullopt);
}

void X11PrimarySelection::finish(const std::optional<QString>& text)
{
    if (reads_.empty())
        return;
    timeout_.stop();
    const std::unique_ptr<Read> read = std::move(reads_.front());
    reads_.pop_front();
    // The next read starts first: `done` may ask for another one.
    startNext();
    if (!read->hasContext || read->context)
        read->done(text);
}

void X11PrimarySelection::keepForPaste()
{
    if (!conn_ || (loan_ && loan_->lent))
        return;
    loan_ = Loan{.id = ++loans_};
    if (!owner().present) {
        loan_->noneSelected = true;
        return;
    }
    loan_->reading = true;
    readText(kKeepMs, this, [this, id = loan_->id](const std::optional<QString>& text) {
        if (!loan_ || loan_->id != id)
            return;
        loan_->reading = false;
        loan_->kept = text;
        if (loan_->due)
            giveBack();
    });
}

void X11PrimarySelection::lentForPaste(std::optional<quint32> window)
{
    if (!conn_)
        return;
    if (!loan_)
        loan_ = Loan{.id = ++loans_};
    loan_->lent = true;
    loan_->window = window;
    loan_->answered = false;
    lendTimeout_.start(kLendMs);
}

void X11PrimarySelection::pasteDropped()
{
    if (loan_ && !loan_->lent)
        loan_.reset();
    else
        giveBack();
}

void X11PrimarySelection::giveBack()
{
    lendTimeout_.stop();
    if (!loan_)
        return;
    if (loan_->reading) {
        loan_->due = true;
        return;
    }
    const Loan loan = *std::exchange(loan_, std::nullopt);
    // A selection made meanwhile, in another program, is the user's newer one.
    if (!owner().ours)
        return;
    // A selection that could not be kept as text (a picture, an owner too slow to answer)
    // went with the lend: the clip stays selected rather than nothing at all.
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (loan.kept)
        clipboard->setText(*loan.kept, QClipboard::Selection);
    else if (loan.noneSelected)
        clipboard->clear(QClipboard::Selection);
}

bool X11PrimarySelection::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (!loan_ || !loan_->lent || loan_->answered || eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_SELECTION_REQUEST)
        return false;
    const auto* request = reinterpret_cast<const xcb_selection_request_event_t*>(event);
    // What the program asks first may be the list of forms; the paste is the content.
    if (request->selection != primary_ || request->target == targets_
        || request->target == timestamp_)
        return false;
    if (loan_->window ? !sameClient(request->requestor, *loan_->window)
                      : sameClient(request->requestor, window_))
        return false;
    loan_->answered = true;
    // Qt answers the request once this filter returns: the selection goes back after that.
    QMetaObject::invokeMethod(this, &X11PrimarySelection::giveBack, Qt::QueuedConnection);
    return false;
}
