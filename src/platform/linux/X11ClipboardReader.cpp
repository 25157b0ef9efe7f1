#include "platform/linux/X11ClipboardReader.h"

#include "platform/linux/X11Connection.h"
#include "platform/linux/X11WindowProgram.h"
#include "platform/linux/X11XFixes.h"

#include <QDeadlineTimer>
#include <QQueue>
#include <QSet>
#include <QSocketNotifier>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

namespace
{

// An owner that leaves a step unanswered this long has hung or gone.
constexpr int kStepTimeoutMs = 3000;
// How long the answer to the text asked for with the formats is waited for when the
// formats hold no text: an owner that has none answers at once or not at all.
constexpr int kUnofferedAnswerMs = 500;
// However the owner keeps sending, a read ends after this long.
constexpr int kReadTimeoutMs = 60000;
// No format of a copy is kept beyond this size.
constexpr qsizetype kMaxFormatBytes = qsizetype(1) << 30;
// The most a property reply carries at once, in 32-bit units.
constexpr uint32_t kPieceLongs = 4 << 20;

// With VX_CLIPBOARD_TRACE naming a file, each change reported and each read of one are
// written there, on the monotonic clock in ms, to line up with what a copying program
// did. Reader's thread only. The trace holds the start of each text read, so, like the
// history, it is readable by this user alone.
FILE* traceFile()
{
    static FILE* const file = []() -> FILE* {
        const QByteArray path = qgetenv("VX_CLIPBOARD_TRACE");
        if (path.isEmpty())
            return nullptr;
        const int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0)
            return nullptr;
        FILE* file = fdopen(fd, "a");
        if (!file)
            ::close(fd);
        return file;
    }();
    return file;
}

qint64 monotonicMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

struct Freer {
    void operator()(void* p) const { free(p); }
};
template <typename T> using Reply = std::unique_ptr<T, Freer>;

} // namespace

// The connection and the blocking steps of one read; used by the reader's thread only,
// apart from construction and the stop flag.
class X11ClipboardTransfer
{
public:
    // `ownBase`: the resource base of Qt's connection, whose windows are this program's.
    explicit X11ClipboardTransfer(uint32_t ownBase)
        : ownBase_(ownBase)
    {
        xcb_connection_t* conn = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(conn)) {
            xcb_disconnect(conn);
            return;
        }
        conn_ = conn;
        const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(conn_, &xcb_xfixes_id);
        xfixes_ = xfixes && xfixes->present;
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(conn_)).data;
        clipboard_ = atom("CLIPBOARD");
        targets_ = atom("TARGETS");
        incr_ = atom("INCR");
        utf8_ = atom("UTF8_STRING");
        property_ = atom("VX_CLIPBOARD_READ");
        formatsProperty_ = atom("VX_CLIPBOARD_FORMATS");
        programAtoms_ = {atom("_NET_WM_PID"), atom("WM_CLIENT_LEADER"), atom("_NET_CLIENT_LIST")};
        root_ = screen->root;
    }

    ~X11ClipboardTransfer()
    {
        if (conn_)
            xcb_disconnect(conn_);
    }

    bool usable() const { return conn_ && !xcb_connection_has_error(conn_); }
    bool hasXFixes() const { return xfixes_; }
    void stop() { stopping_.store(true); }

    // Where the change reported waits for a window's answers to be wanted on its own
    // connection: `hook` takes the changes reported since, and may begin their reads.
    void setWaitHook(int fd, std::function<void()> hook)
    {
        hookFd_ = fd;
        hook_ = std::move(hook);
    }

    // Reads the clipboard now, of whoever owns it.
    std::optional<ClipboardContent> read(const ClipboardReader::Choose& choose)
    {
        if (!usable())
            return std::nullopt;
        Round round = begin(XCB_WINDOW_NONE);
        return finish(round, choose);
    }

    // A change of `owner`: its owner is asked at once, with no wait for the reads of the
    // changes before it, which are done in their order by takeNext(). A change already
    // replaced by a later one is noted as read of nothing.
    void queueChange(xcb_window_t owner, bool replaced)
    {
        queued_.enqueue(replaced || !usable() ? std::optional<Round>() : begin(owner));
    }
    bool hasQueued() const { return !queued_.isEmpty(); }
    // Whether a large transfer given up for a later copy is still being read through.
    bool draining() const { return !draining_.isEmpty(); }
    // Reads the pieces of the transfers given up as they come, for at most `ms`.
    void drain(int ms)
    {
        const QDeadlineTimer slice(ms);
        deadline_ = slice;
        while (draining() && !hasQueued() && !slice.hasExpired()) {
            if (!nextEvent(slice))
                break;
        }
        dropStalledDrains();
    }
    // How the last change taken went, for the trace.
    const char* outcome() const { return outcome_; }
    // The content of the oldest change queued, read with the formats `choose` asks for.
    std::optional<ClipboardContent> takeNext(const ClipboardReader::Choose& choose)
    {
        std::optional<Round> round = queued_.dequeue();
        outcome_ = "replaced";
        if (!round)
            return std::nullopt;
        reading_ = round->owner;
        std::optional<ClipboardContent> content = finish(*round, choose);
        reading_ = XCB_WINDOW_NONE;
        if (superseded_) {
            superseded_ = false;
            outcome_ = "superseded";
            return std::nullopt;
        }
        // A change whose owner never said what it offers could not be read.
        if (content && content->unanswered && content->offered.isEmpty())
            return std::nullopt;
        return content;
    }

private:
    // One read: the windows its answers go to, and what was asked with the formats. The
    // text asked for with the formats has a window of its own, since some owners send the
    // next piece of a large answer whenever any property of the window it goes to is
    // deleted.
    struct Round {
        xcb_window_t owner = XCB_WINDOW_NONE;
        xcb_get_selection_owner_cookie_t current{};
        xcb_window_t window = XCB_WINDOW_NONE;
        xcb_window_t textWindow = XCB_WINDOW_NONE;
        // For the first answers, counted from the request.
        QDeadlineTimer answered;
        // Who the owner is, found before it was asked when the owner was known then.
        std::shared_ptr<X11WindowProgram> program{};
    };
    struct Slot {
        xcb_window_t window;
        xcb_atom_t property;
    };

    // A short-lived owner (a script's copy tool that quits once the next copy takes over)
    // may be gone before a second answer: the formats and the text are asked for in one
    // round, with the owner, and the text is kept where the formats show it is the one
    // wanted. The text's answer is always taken in full before anything else is asked
    // (see takeText()).
    Round begin(xcb_window_t owner)
    {
        Round round;
        round.owner = owner;
        // Who the owner is, before it is asked for anything: a copy tool quits once it has
        // been read, and its windows and its process go with it. The server answers these
        // questions before it passes the owner the requests below.
        if (owner != XCB_WINDOW_NONE) {
            round.program = std::make_shared<X11WindowProgram>(conn_, programAtoms_, owner);
            round.program->follow();
        }
        round.current = xcb_get_selection_owner(conn_, clipboard_);
        round.window = createWindow();
        round.textWindow = createWindow();
        request(targets_, {round.window, formatsProperty_});
        request(utf8_, {round.textWindow, property_});
        xcb_flush(conn_);
        round.answered = QDeadlineTimer(kStepTimeoutMs);
        return round;
    }

    std::optional<ClipboardContent> finish(Round& round, const ClipboardReader::Choose& choose)
    {
        deadline_ = QDeadlineTimer(kReadTimeoutMs);
        std::optional<ClipboardContent> content = readAsked(round, choose);
        // Whatever was asked for and not taken goes with the windows: a late answer, or the
        // rest of a large one, never lands in a later read.
        for (xcb_window_t window : {round.window, round.textWindow}) {
            if (!draining_.contains(window))
                xcb_destroy_window(conn_, window);
            live_.remove(window);
            answered_.removeIf([window](const xcb_selection_notify_event_t& notify) {
                return notify.requestor == window;
            });
        }
        xcb_flush(conn_);
        if (content) {
            decodeText(*content);
            if (round.program)
                content->owner = round.program->finish();
        }
        return content;
    }

    std::optional<ClipboardContent> readAsked(Round& round, const ClipboardReader::Choose& choose)
    {
        // Our own content is Qt's to hand out, and a copy replaced is gone.
        outcome_ = "gone";
        xcb_window_t owner = XCB_WINDOW_NONE;
        if (!stillOwner(round.current, round.owner, owner))
            return std::nullopt;
        // A read not made at a change learns the owner only now, with the requests already
        // sent: it is named at once, before its answers are waited for.
        if (!round.program && owner != XCB_WINDOW_NONE) {
            round.program = std::make_shared<X11WindowProgram>(conn_, programAtoms_, owner);
            round.program->follow();
        }
        outcome_ = "unanswered";
        ClipboardContent content;
        const auto targets = receive(targets_, {round.window, formatsProperty_}, round.answered);
        if (!targets) {
            // A refusal (no owner, or one that lists nothing) is nothing to read.
            if (!timedOut_)
                return std::nullopt;
            content.unanswered = true;
            return content;
        }
        outcome_ = "read";
        const auto* atoms = reinterpret_cast<const xcb_atom_t*>(targets->constData());
        content.offered = names(atoms, targets->size() / qsizetype(sizeof(xcb_atom_t)));
        const std::optional<QByteArray> text = takeText(round, content.offered);
        const bool textTimedOut = timedOut_;
        if (superseded_)
            return std::nullopt;
        for (QString next = choose(content); !next.isEmpty(); next = choose(content)) {
            // A format asked for twice, or one the owner did not answer in time, ends the
            // read; one it refused is kept empty, and the chooser goes on past it.
            if (content.data.contains(next))
                break;
            const xcb_atom_t target = atom(next.toLatin1().constData());
            std::optional<QByteArray> bytes;
            bool timedOut = false;
            if (target == utf8_) {
                bytes = text;
                timedOut = textTimedOut;
            } else if (target != XCB_ATOM_NONE) {
                xcb_delete_property(conn_, round.window, property_);
                request(target, {round.window, property_});
                xcb_flush(conn_);
                bytes = receive(target, {round.window, property_}, QDeadlineTimer(kStepTimeoutMs));
                timedOut = timedOut_;
                if (superseded_)
                    return std::nullopt;
            }
            content.data.insert(next, bytes.value_or(QByteArray()));
            if (!bytes) {
                outcome_ = timedOut ? "format unanswered" : "format refused";
                content.unanswered = timedOut;
                if (timedOut)
                    break;
                content.refused.append(next);
            }
        }
        return content;
    }

    // The answer to the text asked for with the formats, taken in full before anything
    // else is asked, whatever the formats are: some owners answer every request with
    // their one content, and one that sends a large answer in pieces serves nobody else
    // until the last piece has been taken. Where no text is offered the answer is only
    // read through, and an owner that does not answer at all (as it may leave a format
    // it does not have) is waited for only briefly.
    std::optional<QByteArray> takeText(const Round& round, const QStringList& offered)
    {
        const bool offeredText = offered.contains(QStringLiteral("UTF8_STRING"));
        const Slot slot{round.textWindow, property_};
        if (offeredText)
            return receive(utf8_, slot, QDeadlineTimer(kStepTimeoutMs));
        receive(utf8_, slot, QDeadlineTimer(kUnofferedAnswerMs), Keep::nothing);
        return std::nullopt;
    }

    // Whether the clipboard is another program's, and the one of `owner` when given;
    // `current` is the owner now.
    bool stillOwner(
        xcb_get_selection_owner_cookie_t cookie, xcb_window_t owner, xcb_window_t& current)
    {
        Reply<xcb_get_selection_owner_reply_t> reply(
            xcb_get_selection_owner_reply(conn_, cookie, nullptr));
        if (!reply)
            return false;
        current = reply->owner;
        if (owner != XCB_WINDOW_NONE && reply->owner != owner)
            return false;
        if (ownBase_ == 0)
            return true;
        const uint32_t mask = xcb_get_setup(conn_)->resource_id_mask;
        return reply->owner == XCB_WINDOW_NONE || (reply->owner & ~mask) != ownBase_;
    }

    // Never mapped; it receives the converted data and the pieces of large ones.
    xcb_window_t createWindow()
    {
        const xcb_window_t window = xcb_generate_id(conn_);
        const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(conn_, XCB_COPY_FROM_PARENT, window, root_, 0, 0, 1, 1, 0,
            XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
        live_.insert(window);
        return window;
    }

    // Decoded here rather than on the main thread: a large copy takes a while.
    static void decodeText(ClipboardContent& content)
    {
        static const QStringList utf8{QStringLiteral("UTF8_STRING"),
            QStringLiteral("text/plain;charset=utf-8"), QStringLiteral("text/plain")};
        static const QStringList latin1{QStringLiteral("STRING"), QStringLiteral("TEXT")};
        for (const QString& name : utf8 + latin1) {
            const auto bytes = content.data.find(name);
            if (bytes == content.data.end())
                continue;
            content.text
                = utf8.contains(name) ? QString::fromUtf8(*bytes) : QString::fromLatin1(*bytes);
            *bytes = QByteArray();
            return;
        }
    }

    xcb_atom_t atom(const char* name)
    {
        const auto known = atoms_.constFind(QByteArray(name));
        if (known != atoms_.cend())
            return *known;
        Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
            conn_, xcb_intern_atom(conn_, 0, uint16_t(strlen(name)), name), nullptr));
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        atoms_.insert(QByteArray(name), value);
        return value;
    }

    // The names of the offered targets: those not met before asked for all at once, the
    // others known (an atom keeps its name while the server runs).
    QStringList names(const xcb_atom_t* atoms, qsizetype count)
    {
        QList<std::pair<xcb_atom_t, xcb_get_atom_name_cookie_t>> asked;
        for (qsizetype i = 0; i < count; ++i) {
            if (!names_.contains(atoms[i]))
                asked.append({atoms[i], xcb_get_atom_name(conn_, atoms[i])});
        }
        for (const auto& [atom, cookie] : std::as_const(asked)) {
            Reply<xcb_get_atom_name_reply_t> reply(xcb_get_atom_name_reply(conn_, cookie, nullptr));
            if (reply)
                names_.insert(atom,
                    QString::fromLatin1(xcb_get_atom_name_name(reply.get()),
                        xcb_get_atom_name_name_length(reply.get())));
        }
        QStringList result;
        for (qsizetype i = 0; i < count; ++i) {
            const auto name = names_.constFind(atoms[i]);
            if (name != names_.cend())
                result.append(*name);
        }
        return result;
    }

    // The next event for our windows, or nothing once `step` is up. The answers to every
    // read under way are kept for their turn; the changes reported meanwhile are taken.
    Reply<xcb_generic_event_t> nextEvent(QDeadlineTimer step = QDeadlineTimer(kStepTimeoutMs))
    {
        for (;;) {
            if (hook_)
                hook_();
            if (xcb_generic_event_t* event = xcb_poll_for_event(conn_)) {
                if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY && drainPiece(event)) {
                    free(event);
                    continue;
                }
                if ((event->response_type & 0x7f) == XCB_SELECTION_NOTIFY) {
                    const auto* notify = reinterpret_cast<xcb_selection_notify_event_t*>(event);
                    if (live_.contains(notify->requestor))
                        answered_.append(*notify);
                }
                return Reply<xcb_generic_event_t>(event);
            }
            if (stopping_.load() || xcb_connection_has_error(conn_))
                return nullptr;
            const qint64 left = std::min(step.remainingTime(), deadline_.remainingTime());
            if (left <= 0)
                return nullptr;
            // Short slices, so that a stop is noticed soon.
            pollfd fds[2]{{xcb_get_file_descriptor(conn_), POLLIN, 0}, {hookFd_, POLLIN, 0}};
            ::poll(fds, hookFd_ >= 0 ? 2 : 1, int(std::min<qint64>(left, 200)));
        }
    }

    // The property's type and whole value, deleted with the last request that reads it
    // (which asks the owner of a large transfer for the next piece); nothing when it
    // cannot be read.
    std::optional<std::pair<xcb_atom_t, QByteArray>> takeProperty(Slot slot, QByteArray&& into = {})
    {
        QByteArray value = std::move(into);
        const qsizetype start = value.size();
        xcb_atom_t type = XCB_ATOM_NONE;
        for (uint32_t offset = 0;;) {
            Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(conn_,
                xcb_get_property(conn_, 1, slot.window, slot.property, XCB_GET_PROPERTY_TYPE_ANY,
                    offset, kPieceLongs),
                nullptr));
            if (!reply)
                return std::nullopt;
            type = reply->type;
            const int length = xcb_get_property_value_length(reply.get());
            if (value.size() + length > kMaxFormatBytes)
                return std::nullopt;
            if (offset == 0 && reply->bytes_after > 0)
                value.reserve(start + length + qsizetype(reply->bytes_after));
            value.append(static_cast<const char*>(xcb_get_property_value(reply.get())), length);
            if (reply->bytes_after == 0)
                break;
            offset += uint32_t(length / 4);
        }
        return std::pair(type, std::move(value));
    }

    void request(xcb_atom_t target, Slot slot)
    {
        xcb_convert_selection(
            conn_, slot.window, clipboard_, target, slot.property, XCB_CURRENT_TIME);
    }

    // Whether an answer's bytes are kept, or only read through to free its owner.
    enum class Keep { all, nothing };

    // The answer to the request for `target` into `slot`, by `step`; nothing when it was
    // refused, or when none came in time (timedOut_ then tells which).
    std::optional<QByteArray> receive(
        xcb_atom_t target, Slot slot, QDeadlineTimer step, Keep keep = Keep::all)
    {
        timedOut_ = false;
        for (;;) {
            const auto match = [&](const xcb_selection_notify_event_t& notify) {
                return notify.requestor == slot.window && notify.target == target
                    && (notify.property == slot.property || notify.property == XCB_ATOM_NONE);
            };
            const auto early = std::find_if(answered_.begin(), answered_.end(), match);
            if (early != answered_.end()) {
                const xcb_atom_t given = early->property;
                answered_.erase(early);
                return given == XCB_ATOM_NONE ? std::nullopt : take(slot, keep);
            }
            if (!nextEvent(step)) {
                timedOut_ = true;
                return std::nullopt;
            }
        }
    }

    // The value the owner put in `property`, in pieces when it is large.
    std::optional<QByteArray> take(Slot slot, Keep keep)
    {
        auto value = takeProperty(slot);
        if (!value)
            return std::nullopt;
        if (value->first != incr_)
            return keep == Keep::all ? std::move(value->second) : QByteArray();
        return incremental(slot, keep);
    }

    // Large data comes in pieces: each new value of the property is the next one, and an
    // empty one ends it. Deleting the INCR property has asked for the first. A transfer
    // begun is read to its last piece, kept or not: its owner answers no one else
    // meanwhile.
    std::optional<QByteArray> incremental(Slot slot, Keep keep)
    {
        QByteArray whole;
        for (;;) {
            if (replacedByAnotherOwner()) {
                // The copy is gone from the clipboard: the later one is read now, and the
                // rest of this one is read through meanwhile, so that its owner is free.
                superseded_ = true;
                draining_.insert(slot.window, Drain{slot.property, QDeadlineTimer(kStepTimeoutMs)});
                return std::nullopt;
            }
            const auto event = nextEvent();
            if (!event) {
                timedOut_ = true;
                return std::nullopt;
            }
            if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
                continue;
            const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event.get());
            if (change->window != slot.window || change->atom != slot.property
                || change->state != XCB_PROPERTY_NEW_VALUE)
                continue;
            const qsizetype before = whole.size();
            auto piece = takeProperty(slot, std::move(whole));
            if (!piece)
                return std::nullopt;
            whole = std::move(piece->second);
            const bool last = whole.size() == before;
            if (keep == Keep::nothing)
                whole.clear();
            if (last) {
                whole.squeeze();
                return whole;
            }
        }
    }

    // A transfer given up: its window and property, and when its next piece is due.
    struct Drain {
        xcb_atom_t property;
        QDeadlineTimer due;
    };

    // Whether a change of another owner than the one whose copy is read waits.
    bool replacedByAnotherOwner() const
    {
        if (reading_ == XCB_WINDOW_NONE)
            return false;
        return std::any_of(
            queued_.cbegin(), queued_.cend(), [this](const std::optional<Round>& round) {
                return round && round->owner != reading_;
            });
    }

    // Takes the piece `event` announces when it is one of a transfer given up, which ends
    // at its empty last piece; whether it was.
    bool drainPiece(const xcb_generic_event_t* event)
    {
        const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        const auto drain = draining_.find(change->window);
        if (drain == draining_.end() || change->atom != drain->property)
            return false;
        if (change->state != XCB_PROPERTY_NEW_VALUE)
            return true;
        Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(conn_,
            xcb_get_property(conn_, 1, change->window, drain->property, XCB_GET_PROPERTY_TYPE_ANY,
                0, kPieceLongs),
            nullptr));
        if (!reply || xcb_get_property_value_length(reply.get()) == 0) {
            xcb_destroy_window(conn_, change->window);
            draining_.erase(drain);
        } else {
            // The last request deletes the property, which asks for the next piece; a
            // piece larger than one reply is let go of as well.
            if (reply->bytes_after > 0)
                xcb_delete_property(conn_, change->window, drain->property);
            drain->due = QDeadlineTimer(kStepTimeoutMs);
        }
        xcb_flush(conn_);
        return true;
    }

    // An owner that stopped sending has hung or gone: its transfer is let go.
    void dropStalledDrains()
    {
        for (auto drain = draining_.begin(); drain != draining_.end();) {
            if (drain->due.hasExpired()) {
                xcb_destroy_window(conn_, drain.key());
                drain = draining_.erase(drain);
            } else {
                ++drain;
            }
        }
        xcb_flush(conn_);
    }

    uint32_t ownBase_ = 0;
    xcb_connection_t* conn_ = nullptr;
    bool xfixes_ = false;
    xcb_atom_t clipboard_ = XCB_ATOM_NONE;
    xcb_atom_t targets_ = XCB_ATOM_NONE;
    xcb_atom_t incr_ = XCB_ATOM_NONE;
    xcb_atom_t utf8_ = XCB_ATOM_NONE;
    xcb_atom_t property_ = XCB_ATOM_NONE;
    xcb_atom_t formatsProperty_ = XCB_ATOM_NONE;
    X11WindowProgram::Atoms programAtoms_;
    xcb_window_t root_ = XCB_WINDOW_NONE;
    // The windows of the reads under way, and the answers that came to them before their
    // turn.
    QSet<xcb_window_t> live_;
    QList<xcb_selection_notify_event_t> answered_;
    // The reads begun, oldest first; nothing for a change replaced before it was seen.
    QQueue<std::optional<Round>> queued_;
    const char* outcome_ = "";
    int hookFd_ = -1;
    std::function<void()> hook_;
    QHash<QByteArray, xcb_atom_t> atoms_;
    QHash<xcb_atom_t, QString> names_;
    QDeadlineTimer deadline_;
    // The last receive() ended without an answer: the owner has hung, or is busy elsewhere.
    bool timedOut_ = false;
    // The owner of the change being read, for a reported change.
    xcb_window_t reading_ = XCB_WINDOW_NONE;
    // The read under way gave up its large transfer for a later copy.
    bool superseded_ = false;
    QHash<xcb_window_t, Drain> draining_;
    std::atomic<bool> stopping_{false};
};

X11ClipboardReader::X11ClipboardReader(QObject* parent)
    : ClipboardReader(parent)
    , ownBase_(ownResourceBase())
    , transfer_(std::make_unique<X11ClipboardTransfer>(ownBase_))
{
    thread_.setObjectName(QStringLiteral("velmoratix.clipboard"));
    worker_ = new QObject;
    worker_->moveToThread(&thread_);
    connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
    thread_.start();
    if (transfer_->usable() && transfer_->hasXFixes())
        watch();
}

X11ClipboardReader::~X11ClipboardReader()
{
    transfer_->stop();
    thread_.quit();
    thread_.wait();
    // The notifier went with the worker, at the thread's end.
    if (watch_)
        xcb_disconnect(watch_);
}

void X11ClipboardReader::watch()
{
    const auto xfixes = connectWithXFixes();
    if (!xfixes)
        return;
    watch_ = xfixes->connection;
    xfixesEvent_ = xfixes->firstEvent;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(watch_)).data->root;
    Reply<xcb_intern_atom_reply_t> clipboard(xcb_intern_atom_reply(
        watch_, xcb_intern_atom(watch_, 0, uint16_t(strlen("CLIPBOARD")), "CLIPBOARD"), nullptr));
    // A window of its own: the events go to the client that selected them there.
    const xcb_window_t window = xcb_generate_id(watch_);
    xcb_create_window(watch_, XCB_COPY_FROM_PARENT, window, root, 0, 0, 1, 1, 0,
        XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_xfixes_select_selection_input(watch_, window,
        clipboard ? clipboard->atom : xcb_atom_t(XCB_ATOM_NONE),
        XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER);
    xcb_flush(watch_);
    QMetaObject::invokeMethod(
        worker_,
        [this] {
            // The events are taken off the connection by the reader's thread, which reads
            // each copy as soon as it is reported, also while it waits for the answers of
            // a read. Set on that thread, which alone uses the transfer.
            transfer_->setWaitHook(xcb_get_file_descriptor(watch_), [this] { collectChanges(); });
            notifier_ = new QSocketNotifier(
                xcb_get_file_descriptor(watch_), QSocketNotifier::Read, worker_);
            connect(notifier_, &QSocketNotifier::activated, worker_, [this] { drainChanges(); });
            // Changes reported before the notifier was there.
            drainChanges();
        },
        Qt::QueuedConnection);
}

uint32_t X11ClipboardReader::ownResourceBase()
{
    // Every resource a client creates carries the client's base in its high bits: a
    // window of Qt's connection is ours.
    X11Connection* qt = X11Connection::shared();
    return qt ? xcb_get_setup(qt->connection())->resource_id_base : 0;
}

void X11ClipboardReader::collectChanges()
{
    // Our own writes are counted by the pasteboard as it makes them.
    const uint32_t mask = xcb_get_setup(watch_)->resource_id_mask;
    QList<xcb_window_t> owners;
    while (xcb_generic_event_t* event = xcb_poll_for_event(watch_)) {
        if ((event->response_type & 0x7f) == xfixesEvent_ + XCB_XFIXES_SELECTION_NOTIFY) {
            const auto* notify = reinterpret_cast<xcb_xfixes_selection_notify_event_t*>(event);
            if (notify->owner != XCB_WINDOW_NONE && (notify->owner & ~mask) != ownBase_)
                owners.append(notify->owner);
            if (FILE* trace = traceFile())
                std::fprintf(trace, "change %lld owner %u server %u\n", monotonicMs(),
                    notify->owner, notify->selection_timestamp);
        }
        free(event);
    }
    if (owners.isEmpty())
        return;
    bool reading = false;
    {
        QMutexLocker lock(&chooseLock_);
        reading = bool(eachChange_);
    }
    // Reported on the main thread, where the application in front is noted, while the
    // copy is read here: its owner is asked at once, whatever reads are under way, and
    // before the change is reported, so that whoever hears of it may copy again without
    // taking the clipboard from an owner not yet asked.
    for (qsizetype i = 0; i < owners.size(); ++i) {
        // All but the last have been replaced by the next copy already.
        if (reading)
            transfer_->queueChange(owners.at(i), i + 1 < owners.size());
        QMetaObject::invokeMethod(
            this, [this] { emit changed(); }, Qt::QueuedConnection);
    }
}

void X11ClipboardReader::drainChanges()
{
    // The notifier has nothing new to say about events already off the socket: the
    // changes taken during a read are read after it, at once.
    for (;;) {
        collectChanges();
        if (!transfer_->hasQueued()) {
            // A transfer given up is read through in slices, between the reads asked for.
            if (transfer_->draining()) {
                transfer_->drain(100);
                if (!transfer_->hasQueued())
                    QMetaObject::invokeMethod(
                        worker_, [this] { drainChanges(); }, Qt::QueuedConnection);
                else
                    continue;
            }
            return;
        }
        Choose choose;
        {
            QMutexLocker lock(&chooseLock_);
            choose = eachChange_;
        }
        const qint64 started = monotonicMs();
        std::optional<ClipboardContent> content = transfer_->takeNext(choose);
        if (FILE* trace = traceFile()) {
            const QByteArray text
                = content && content->text ? content->text->left(48).toUtf8() : "-";
            std::fprintf(trace, "read %lld %lld %s text %s\n", started, monotonicMs(),
                transfer_->outcome(), text.constData());
            std::fflush(trace);
        }
        QMetaObject::invokeMethod(
            this, [this, content = std::move(content)] { emit changeRead(content); },
            Qt::QueuedConnection);
    }
}

bool X11ClipboardReader::readEachChange(Choose choose)
{
    if (!reportsChanges())
        return false;
    QMutexLocker lock(&chooseLock_);
    eachChange_ = std::move(choose);
    return true;
}

bool X11ClipboardReader::reportsChanges() const
{
    return watch_ != nullptr;
}

void X11ClipboardReader::read(Choose choose, QObject* context, Done done)
{
    if (!transfer_->usable()) {
        done(std::nullopt);
        return;
    }
    const quint64 id = ++nextId_;
    waiting_.insert(id, Waiting{context, context != nullptr, std::move(done)});
    X11ClipboardTransfer* transfer = transfer_.get();
    // The destructor waits for the thread, so the reader outlives every read; a result
    // posted to it after that is dropped with its event.
    QMetaObject::invokeMethod(
        worker_,
        [this, transfer, id, choose = std::move(choose)] {
            std::optional<ClipboardContent> content = transfer->read(choose);
            // Changes reported while it waited were taken off their connection.
            if (watch_)
                drainChanges();
            QMetaObject::invokeMethod(
                this,
                [this, id, content = std::move(content)]() mutable {
                    deliver(id, std::move(content));
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void X11ClipboardReader::deliver(quint64 id, std::optional<ClipboardContent> content)
{
    Waiting waiting = waiting_.take(id);
    if (waiting.done && (!waiting.hasContext || waiting.context))
        waiting.done(std::move(content));
}
