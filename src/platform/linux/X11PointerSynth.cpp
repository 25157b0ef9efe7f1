#include "platform/linux/X11PointerSynth.h"

#include "platform/linux/X11Connection.h"

#include <QGuiApplication>
#include <xcb/xtest.h>

namespace
{

constexpr uint8_t kLeftButton = 1;

// The server counts device pixels; Qt's global coordinates are logical ones.
QPoint devicePixels(QPoint at)
{
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    return QPoint(qRound(at.x() * ratio), qRound(at.y() * ratio));
}

void fake(uint8_t type, uint8_t detail, QPoint at)
{
    X11Connection* x = X11Connection::shared();
    if (!x)
        return;
    const QPoint p = devicePixels(at);
    xcb_test_fake_input(x->connection(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, x->root(),
        int16_t(p.x()), int16_t(p.y()), 0);
    if (type != XCB_MOTION_NOTIFY)
        xcb_test_fake_input(
            x->connection(), type, detail, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    xcb_flush(x->connection());
}

} // namespace

void X11PointerSynth::pressLeft(QPoint at)
{
    fake(XCB_BUTTON_PRESS, kLeftButton, at);
}

void X11PointerSynth::releaseLeft(QPoint at)
{
    fake(XCB_BUTTON_RELEASE, kLeftButton, at);
}

void X11PointerSynth::moveTo(QPoint at)
{
    fake(XCB_MOTION_NOTIFY, 0, at);
}

void X11PointerSynth::warp(QPoint at)
{
    X11Connection* x = X11Connection::shared();
    if (!x)
        return;
    const QPoint p = devicePixels(at);
    xcb_warp_pointer(
        x->connection(), XCB_WINDOW_NONE, x->root(), 0, 0, 0, 0, int16_t(p.x()), int16_t(p.y()));
    xcb_flush(x->connection());
}
