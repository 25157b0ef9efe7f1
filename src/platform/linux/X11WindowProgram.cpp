#include "platform/linux/X11WindowProgram.h"

#include "platform/RunningPrograms.h"

#include <QByteArray>
#include <QList>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

namespace
{

struct ProgramReplyFree {
    void operator()(void* p) const { std::free(p); }
};
template <typename T> using ProgramReply = std::unique_ptr<T, ProgramReplyFree>;

// A window manager shows a few hundred windows at most.
constexpr uint32_t kMaxShownWindows = 4096;
// A client keeps a handful of top-level windows it does not show (Qt: its selection owner,
// clipboard requestor and client leader, a tray program's hidden main window).
constexpr qsizetype kMaxClientWindows = 64;

QByteArray propertyBytes(xcb_connection_t* conn, xcb_get_property_cookie_t cookie)
{
    const ProgramReply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(conn, cookie, nullptr));
    if (!reply || reply->type == XCB_ATOM_NONE)
        return {};
    return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
        xcb_get_property_value_length(reply.get()));
}

quint32 firstWord(const QByteArray& bytes)
{
    quint32 v = 0;
    if (bytes.size() >= int(sizeof v))
        std::memcpy(&v, bytes.constData(), sizeof v);
    return v;
}

// WM_CLASS holds two NUL-terminated strings: instance, then class.
void takeWindowClass(const QByteArray& bytes, WindowProgram& program)
{
    const QList<QByteArray> parts = bytes.split('\0');
    if (parts.size() < 2 || parts[1].isEmpty())
        return;
    program.instance = QString::fromLocal8Bit(parts[0]);
    program.windowClass = QString::fromLocal8Bit(parts[1]);
}

} // namespace

X11WindowProgram::X11WindowProgram(xcb_connection_t* conn, const Atoms& atoms, xcb_window_t window)
    : conn_(conn)
    , atoms_(atoms)
    , first_(ask(window, true))
{
    const xcb_query_extension_reply_t* res = xcb_get_extension_data(conn_, &xcb_res_id);
    if (res && res->present) {
        xcb_res_client_id_spec_t spec{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
        client_ = xcb_res_query_client_ids(conn_, 1, &spec);
        hasClient_ = true;
    }
    topLevels_ = xcb_query_tree(conn_, xcb_setup_roots_iterator(xcb_get_setup(conn_)).data->root);
    xcb_flush(conn_);
}

X11WindowProgram::~X11WindowProgram()
{
    if (followed_)
        return;
    discard(first_);
    if (hasClient_)
        xcb_discard_reply(conn_, client_.sequence);
    xcb_discard_reply(conn_, topLevels_.sequence);
}

void X11WindowProgram::discard(const Asked& asked)
{
    for (const xcb_get_property_cookie_t cookie :
        {asked.wmClass, asked.pid, asked.leader, asked.transientFor}) {
        if (cookie.sequence != 0)
            xcb_discard_reply(conn_, cookie.sequence);
    }
}

X11WindowProgram::Asked X11WindowProgram::ask(xcb_window_t window, bool links)
{
    Asked asked;
    asked.window = window;
    asked.wmClass = xcb_get_property(conn_, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256);
    asked.pid = xcb_get_property(conn_, 0, window, atoms_.pid, XCB_ATOM_CARDINAL, 0, 1);
    if (links) {
        asked.leader = xcb_get_property(conn_, 0, window, atoms_.leader, XCB_ATOM_WINDOW, 0, 1);
        asked.transientFor
            = xcb_get_property(conn_, 0, window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 0, 1);
    }
    return asked;
}

X11WindowProgram::Told X11WindowProgram::take(const Asked& asked, bool links)
{
    Told told;
    takeWindowClass(propertyBytes(conn_, asked.wmClass), told.program);
    told.program.pid = firstWord(propertyBytes(conn_, asked.pid));
    if (links) {
        told.leader = firstWord(propertyBytes(conn_, asked.leader));
        told.transientFor = firstWord(propertyBytes(conn_, asked.transientFor));
    }
    return told;
}

qint64 X11WindowProgram::takeClientPid()
{
    if (!hasClient_)
        return 0;
    hasClient_ = false;
    const ProgramReply<xcb_res_query_client_ids_reply_t> reply(
        xcb_res_query_client_ids_reply(conn_, client_, nullptr));
    if (!reply)
        return 0;
    for (auto it = xcb_res_query_client_ids_ids_iterator(reply.get()); it.rem;
         xcb_res_client_id_value_next(&it)) {
        if ((it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID)
            && xcb_res_client_id_value_value_length(it.data) >= 1)
            return *xcb_res_client_id_value_value(it.data);
    }
    return 0;
}

QList<xcb_window_t> X11WindowProgram::takeClientWindows(const QList<xcb_window_t>& known)
{
    const ProgramReply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(conn_, topLevels_, nullptr));
    QList<xcb_window_t> windows;
    if (!tree)
        return windows;
    // Every resource a client makes carries the client's base in the bits above the mask,
    // which is the same for every client of the server.
    const uint32_t mask = xcb_get_setup(conn_)->resource_id_mask;
    const uint32_t client = first_.window & ~mask;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        const xcb_window_t w = children[i];
        if ((w & ~mask) == client && !known.contains(w) && windows.size() < kMaxClientWindows)
            windows.append(w);
    }
    return windows;
}

void X11WindowProgram::follow()
{
    if (followed_)
        return;
    followed_ = true;
    const Told self = take(first_, true);
    const qint64 clientPid = takeClientPid();
    if (self.program.isNamed()) {
        xcb_discard_reply(conn_, topLevels_.sequence);
        found_ = self.program;
        if (found_.pid == 0)
            found_.pid = clientPid;
        return;
    }
    // The window it is transient for comes first: a dialog's own program; then the client
    // leader, then the client's other top-level windows, all asked at once.
    QList<xcb_window_t> windows{first_.window};
    for (const xcb_window_t w : {self.transientFor, self.leader}) {
        if (w != XCB_WINDOW_NONE && !windows.contains(w))
            windows.append(w);
    }
    windows += takeClientWindows(windows);
    QList<Asked> linked;
    for (qsizetype i = 1; i < windows.size(); ++i)
        linked.append(ask(windows[i], false));
    WindowProgram found = self.program;
    qint64 pid = found.pid;
    for (const Asked& each : std::as_const(linked)) {
        const Told told = take(each, false);
        if (!found.isNamed() && told.program.isNamed())
            found = told.program;
        if (pid == 0)
            pid = told.program.pid;
    }
    if (pid == 0)
        pid = clientPid;
    if (found.isNamed()) {
        if (found.pid == 0)
            found.pid = pid;
        found_ = found;
        return;
    }
    if (pid == 0)
        return;
    found_ = shownWindowOf(pid);
    if (found_.isNamed())
        return;
    // No window names the program: its process does.
    const QStringList names = programNamesOf(pid);
    if (!names.isEmpty())
        found_ = WindowProgram{names.value(1, names[0]), names[0], pid, true};
}

WindowProgram X11WindowProgram::finish()
{
    follow();
    return std::exchange(found_, WindowProgram{});
}

WindowProgram X11WindowProgram::shownWindowOf(qint64 pid)
{
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(conn_)).data->root;
    const QByteArray list = propertyBytes(conn_,
        xcb_get_property(conn_, 0, root, atoms_.clientList, XCB_ATOM_WINDOW, 0, kMaxShownWindows));
    const auto* windows = reinterpret_cast<const xcb_window_t*>(list.constData());
    const qsizetype count = list.size() / qsizetype(sizeof(xcb_window_t));
    // All questions at once: one round trip however many windows are shown.
    QList<Asked> asked;
    asked.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        asked.append(ask(windows[i], false));
    WindowProgram found;
    found.pid = pid;
    for (const Asked& each : std::as_const(asked)) {
        const Told told = take(each, false);
        if (!found.isNamed() && told.program.pid == pid && told.program.isNamed())
            found = told.program;
    }
    return found;
}
