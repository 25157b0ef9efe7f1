#include "platform/linux/X11FrontApplication.h"

#include "platform/DesktopEntries.h"
#include "platform/linux/X11Connection.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace
{

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeReply>;

// The value of a property reply; an error (the window is gone) is taken off the
// connection here rather than left for the event loop to report.
QByteArray propertyValue(xcb_connection_t* c, xcb_get_property_cookie_t cookie)
{
    xcb_generic_error_t* error = nullptr;
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(c, cookie, &error));
    std::free(error);
    if (!reply || reply->type == XCB_ATOM_NONE)
        return {};
    const int length = xcb_get_property_value_length(reply.get());
    return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())), length);
}

} // namespace

X11FrontApplication::X11FrontApplication(DesktopEntries& entries)
    : entries_(entries)
{
}

std::optional<FrontApp> X11FrontApplication::current()
{
    X11Connection* x = X11Connection::shared();
    if (!x)
        return std::nullopt;
    const auto active = x->activeWindow();
    if (!active)
        return std::nullopt;

    // The three questions about the window go out together: one round trip.
    xcb_connection_t* c = x->connection();
    const xcb_atom_t pidAtom = x->atom("_NET_WM_PID");
    const auto attributesCookie = xcb_get_window_attributes(c, *active);
    const auto classCookie
        = xcb_get_property(c, 0, *active, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 1024);
    const auto pidCookie = xcb_get_property(c, 0, *active, pidAtom, XCB_ATOM_CARDINAL, 0, 1);

    xcb_generic_error_t* error = nullptr;
    const Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c, attributesCookie, &error));
    std::free(error);
    // WM_CLASS holds two NUL-terminated strings: instance, then class.
    const QList<QByteArray> parts = propertyValue(c, classCookie).split('\0');
    const QByteArray pid = propertyValue(c, pidCookie);

    // Window managers may leave the active window named after it is closed (hidden) or
    // destroyed; a window nobody can see is no application in front.
    if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
        return std::nullopt;
    if (parts.size() < 2 || parts[1].isEmpty())
        return std::nullopt;

    WindowProgram program{QString::fromLocal8Bit(parts[0]), QString::fromLocal8Bit(parts[1])};
    if (pid.size() >= int(sizeof(quint32))) {
        quint32 value = 0;
        std::memcpy(&value, pid.constData(), sizeof value);
        program.pid = value;
    }
    return application(program);
}

FrontApp X11FrontApplication::application(const WindowProgram& program)
{
    // A program is never named after the interpreter or shell that runs it, whose copies
    // are a script's made for the program in front.
    FrontApp unnamed;
    unnamed.pid = program.pid;
    if (program.byProcess) {
        // A process's names stand for an application only where an installed one shown in
        // the menus goes by them: a tray program's, not a copy tool's run from a terminal,
        // nor an interpreter's (python3.11 has a hidden entry of its own). The command name
        // first: a script's own, where the executable is its interpreter's.
        for (const QString& name : {program.instance, program.windowClass}) {
            if (isInterpreter(name))
                continue;
            if (const auto entry = entries_.findByAppId(name); entry && !entry->noDisplay) {
                FrontApp app = fromWindowClass(name, name, entries_);
                app.pid = program.pid;
                return app;
            }
        }
        return unnamed;
    }
    if (isInterpreter(program.windowClass))
        return unnamed;
    FrontApp app = fromWindowClass(program.instance, program.windowClass, entries_);
    app.pid = program.pid;
    return app;
}

bool X11FrontApplication::keyboardIsOurs()
{
    X11Connection* x = X11Connection::shared();
    if (!x)
        return false;
    xcb_connection_t* c = x->connection();
    const Reply<xcb_get_input_focus_reply_t> focus(
        xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    if (!focus || focus->focus == XCB_WINDOW_NONE || focus->focus == XCB_INPUT_FOCUS_POINTER_ROOT)
        return false;
    // Every resource a client creates carries the client's base in its high bits.
    const xcb_setup_t* setup = xcb_get_setup(c);
    return (focus->focus & ~setup->resource_id_mask) == setup->resource_id_base;
}
