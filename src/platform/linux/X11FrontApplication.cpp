#include "platform/linux/X11FrontApplication.h"

#include "platform/linux/X11Connection.h"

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

    // WM_CLASS holds two NUL-terminated strings: instance, then class.
    const QByteArray wmClass = x->rawProperty(*active, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
    const QList<QByteArray> parts = wmClass.split('\0');
    if (parts.size() < 2 || parts[1].isEmpty())
        return std::nullopt;

    FrontApp app = fromWindowClass(
        QString::fromLocal8Bit(parts[0]), QString::fromLocal8Bit(parts[1]), entries_);
    app.pid = x->cardinalProperty(*active, x->atom("_NET_WM_PID")).value_or(0);
    return app;
}
