#include "platform/linux/X11Connection.h"

#include <QGuiApplication>
#include <cstdlib>
#include <memory>

X11Connection::X11Connection(xcb_connection_t* conn, xcb_window_t root, bool owned)
    : conn_(conn)
    , root_(root)
    , owned_(owned)
{
}

X11Connection::~X11Connection()
{
    if (owned_)
        xcb_disconnect(conn_);
}

// Process-wide rather than owned by the services object: it wraps the connection that
// QGuiApplication owns (and closes), so it holds no resource of its own except in a
// process without Qt on xcb, where it opens one for queries; the platform's X11 services
// and test programs alike use it, and it starts no thread.
X11Connection* X11Connection::shared()
{
    static std::unique_ptr<X11Connection> instance = []() -> std::unique_ptr<X11Connection> {
        xcb_connection_t* conn = nullptr;
        bool owned = false;
        int screenNumber = 0;
        if (auto* x11
            = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr) {
            conn = x11->connection();
        }
        if (!conn) {
            if (!std::getenv("DISPLAY"))
                return nullptr;
            conn = xcb_connect(nullptr, &screenNumber);
            if (xcb_connection_has_error(conn)) {
                xcb_disconnect(conn);
                return nullptr;
            }
            owned = true;
        }
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(conn));
        for (int i = 0; i < screenNumber && it.rem; ++i)
            xcb_screen_next(&it);
        if (!it.rem)
            return nullptr;
        return std::unique_ptr<X11Connection>(new X11Connection(conn, it.data->root, owned));
    }();
    return instance.get();
}

xcb_atom_t X11Connection::atom(const char* name)
{
    const QByteArray key(name);
    if (auto it = atoms_.constFind(key); it != atoms_.cend())
        return *it;
    auto cookie = xcb_intern_atom(conn_, 0, uint16_t(key.size()), name);
    xcb_atom_t value = XCB_ATOM_NONE;
    if (auto* reply = xcb_intern_atom_reply(conn_, cookie, nullptr)) {
        value = reply->atom;
        free(reply);
    }
    atoms_.insert(key, value);
    return value;
}

QByteArray X11Connection::rawProperty(
    xcb_window_t w, xcb_atom_t prop, xcb_atom_t type, quint32 maxLongs)
{
    auto cookie = xcb_get_property(conn_, 0, w, prop, type, 0, maxLongs);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(conn_, cookie, nullptr);
    if (!reply)
        return {};
    QByteArray data;
    const int len = xcb_get_property_value_length(reply);
    if (reply->type != XCB_ATOM_NONE && len > 0)
        data = QByteArray(static_cast<const char*>(xcb_get_property_value(reply)), len);
    free(reply);
    return data;
}

std::optional<quint32> X11Connection::value32(xcb_window_t w, xcb_atom_t prop, xcb_atom_t type)
{
    const QByteArray data = rawProperty(w, prop, type, 1);
    if (data.size() < int(sizeof(quint32)))
        return std::nullopt;
    quint32 value;
    memcpy(&value, data.constData(), sizeof value);
    return value;
}

std::optional<xcb_window_t> X11Connection::windowProperty(xcb_window_t w, xcb_atom_t prop)
{
    return value32(w, prop, XCB_ATOM_WINDOW);
}

std::optional<quint32> X11Connection::cardinalProperty(xcb_window_t w, xcb_atom_t prop)
{
    return value32(w, prop, XCB_ATOM_CARDINAL);
}

std::optional<xcb_window_t> X11Connection::activeWindow()
{
    const auto active = windowProperty(root_, atom("_NET_ACTIVE_WINDOW"));
    if (!active || *active == XCB_WINDOW_NONE)
        return std::nullopt;
    return active;
}
