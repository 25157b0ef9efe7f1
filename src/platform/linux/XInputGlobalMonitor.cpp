#include "platform/linux/XInputGlobalMonitor.h"

#include "platform/KeySymbols.h"
#include "platform/linux/X11Connection.h"
#include "platform/linux/X11Keymap.h"
#include "platform/linux/XRecordInput.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QSocketNotifier>
#include <QStyleHints>
#include <QWindow>
#include <cstdlib>
#include <xcb/xinput.h>
#include <xkbcommon/xkbcommon-keysyms.h>

namespace
{

constexpr int kFirstScrollButton = 4;
constexpr int kLastScrollButton = 7;

// The KeyModifier bit a modifier key holds down; 0 for every other key. AltGr counts as
// Alt.
quint32 modifierBit(quint32 keysym)
{
    switch (keysym) {
    case XKB_KEY_Shift_L:
    case XKB_KEY_Shift_R:
        return KeyModifier::shift;
    case XKB_KEY_Control_L:
    case XKB_KEY_Control_R:
        return KeyModifier::control;
    case XKB_KEY_Alt_L:
    case XKB_KEY_Alt_R:
    case XKB_KEY_Meta_L:
    case XKB_KEY_Meta_R:
    case XKB_KEY_ISO_Level3_Shift:
        return KeyModifier::alt;
    case XKB_KEY_Super_L:
    case XKB_KEY_Super_R:
    case XKB_KEY_Hyper_L:
    case XKB_KEY_Hyper_R:
        return KeyModifier::super;
    default:
        return 0;
    }
}

// The XInput2 raw event type that stands for a core key or button event.
uint16_t rawType(uint8_t coreType)
{
    switch (coreType) {
    case XCB_KEY_PRESS:
        return XCB_INPUT_RAW_KEY_PRESS;
    case XCB_KEY_RELEASE:
        return XCB_INPUT_RAW_KEY_RELEASE;
    case XCB_BUTTON_PRESS:
        return XCB_INPUT_RAW_BUTTON_PRESS;
    default:
        return XCB_INPUT_RAW_BUTTON_RELEASE;
    }
}

// A point in the X server's pixels in global logical pixels.
QPoint logicalPoint(QPoint device)
{
    for (QScreen* screen : QGuiApplication::screens()) {
        const qreal ratio = screen->devicePixelRatio();
        const QRect native(screen->geometry().topLeft() * ratio, screen->geometry().size() * ratio);
        if (native.contains(device))
            return screen->geometry().topLeft() + (device - native.topLeft()) / ratio;
    }
    return device;
}

} // namespace

XInputGlobalMonitor::XInputGlobalMonitor(QObject* parent)
    : GlobalInputMonitor(parent)
{
}

XInputGlobalMonitor::~XInputGlobalMonitor()
{
    // The recordings are ended through this monitor's connection, before it closes.
    recorded_.reset();
    recordedMotion_.reset();
    notifier_.reset();
    if (conn_)
        xcb_disconnect(conn_);
}

bool XInputGlobalMonitor::start()
{
    if (notifier_)
        return true;
    if (!X11Connection::shared())
        return false;
    // A connection of our own, so that these events never wait behind Qt's.
    xcb_connection_t* conn = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(conn)) {
        xcb_disconnect(conn);
        return false;
    }
    const xcb_query_extension_reply_t* xi = xcb_get_extension_data(conn, &xcb_input_id);
    // 2.1 at least: older clients get no raw events while another program holds a grab,
    // which it does between every press and release.
    auto* version = xi && xi->present
        ? xcb_input_xi_query_version_reply(conn, xcb_input_xi_query_version(conn, 2, 2), nullptr)
        : nullptr;
    if (!version || version->major_version < 2
        || (version->major_version == 2 && version->minor_version < 1)) {
        free(version);
        xcb_disconnect(conn);
        return false;
    }
    free(version);

    conn_ = conn;
    xiOpcode_ = xi->major_opcode;
    // Our windows' presses reach Qt on its own connection, which may be read before or
    // after these events.
    qApp->installEventFilter(this);
    auto recorded = std::make_unique<XRecordInput>([this](const XRecordInput::Event& e) {
        handle(rawType(e.type), e.detail, e.time, logicalPoint(e.root),
            bool(e.state & XCB_MOD_MASK_LOCK));
    });
    // Returns once the recording runs: the first click after start() is seen.
    if (recorded->start(conn_))
        recorded_ = std::move(recorded);
    // Motion through RECORD as well: a pointer moved by an absolute device (a VNC viewer,
    // Barrier, xdotool) or warped makes no raw motion, but every move makes a motion event.
    auto motion = std::make_unique<XRecordInput>(
        [this](const XRecordInput::Event&) {
            // One report for the events read together.
            if (motionReportQueued_)
                return;
            motionReportQueued_ = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    motionReportQueued_ = false;
                    if (watchesMotion_)
                        emit pointerMoved();
                },
                Qt::QueuedConnection);
        },
        XRecordInput::Records::motion);
    motion->setIntercepting(watchesMotion_);
    if (motion->start(conn_))
        recordedMotion_ = std::move(motion);
    selectEvents();
    // A round trip: the server has made the selection before start() returns.
    free(xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr));
    notifier_
        = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(conn_), QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &XInputGlobalMonitor::readEvents);
    // Events read during the round trip wait in the connection, not in the socket.
    readEvents();
    return true;
}

void XInputGlobalMonitor::selectEvents()
{
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(conn_)).data->root;
    // Keys and buttons come from the recording when there is one.
    uint32_t bits = recorded_
        ? 0
        : XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE
            | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_RELEASE;
    // Without RECORD's motion, raw motion: relative devices only.
    if (watchesMotion_ && !recordedMotion_)
        bits |= XCB_INPUT_XI_EVENT_MASK_RAW_MOTION;
    struct {
        xcb_input_event_mask_t head;
        uint32_t bits;
    } mask = {{XCB_INPUT_DEVICE_ALL_MASTER, 1}, bits};
    xcb_input_xi_select_events(conn_, root, 1, &mask.head);
    xcb_flush(conn_);
}

void XInputGlobalMonitor::setWatchesMotion(bool watch)
{
    if (watch == watchesMotion_)
        return;
    watchesMotion_ = watch;
    if (recordedMotion_) {
        recordedMotion_->setIntercepting(watch);
        return;
    }
    // Before start() the choice is only kept; start() selects with it.
    if (conn_)
        selectEvents();
}

QPoint XInputGlobalMonitor::pointerPosition()
{
    return QCursor::pos();
}

quint16 XInputGlobalMonitor::pointerMask()
{
    X11Connection* x = X11Connection::shared();
    if (!x)
        return 0;
    auto* reply = xcb_query_pointer_reply(
        x->connection(), xcb_query_pointer(x->connection(), x->root()), nullptr);
    if (!reply)
        return 0;
    const quint16 mask = reply->mask;
    free(reply);
    return mask;
}

bool XInputGlobalMonitor::isLeftButtonDown()
{
    return pointerMask() & XCB_KEY_BUT_MASK_BUTTON_1;
}

bool XInputGlobalMonitor::isAnyButtonDown()
{
    // Buttons 4 and 5 are wheel notches, down only for an instant.
    constexpr quint16 held
        = XCB_KEY_BUT_MASK_BUTTON_1 | XCB_KEY_BUT_MASK_BUTTON_2 | XCB_KEY_BUT_MASK_BUTTON_3;
    return !heldExtraButtons_.isEmpty() || (pointerMask() & held);
}

void XInputGlobalMonitor::readEvents()
{
    bool moved = false;
    while (xcb_generic_event_t* event = xcb_poll_for_event(conn_)) {
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_GE_GENERIC) {
            auto* raw = reinterpret_cast<xcb_input_raw_button_press_event_t*>(event);
            if (raw->extension == xiOpcode_ && raw->event_type == XCB_INPUT_RAW_MOTION)
                moved = true;
            else if (raw->extension == xiOpcode_)
                handle(raw->event_type, raw->detail, raw->time, std::nullopt, std::nullopt);
        } else if (type == XCB_MAPPING_NOTIFY) {
            keymap_.reset();
        }
        free(event);
    }
    // One report per batch: motion comes many times a second and carries no position.
    if (moved && watchesMotion_)
        emit pointerMoved();
    if (xcb_connection_has_error(conn_)) {
        // The display went away; nothing more will come.
        notifier_->setEnabled(false);
    }
}

const X11Keymap& XInputGlobalMonitor::keymap()
{
    if (!keymap_)
        keymap_ = std::make_unique<X11Keymap>(conn_);
    return *keymap_;
}

quint32 XInputGlobalMonitor::heldModifiers() const
{
    quint32 bits = 0;
    for (quint32 bit : heldKeys_)
        bits |= bit;
    return bits;
}

bool XInputGlobalMonitor::eventFilter(QObject* watched, QEvent* event)
{
    // Qt stamps a press with the display server's time, which its raw event carries too.
    if (event->type() == QEvent::MouseButtonPress && watched->isWindowType()) {
        ownPressTimes_.append(quint32(static_cast<QMouseEvent*>(event)->timestamp()));
        if (ownPressTimes_.size() > 8)
            ownPressTimes_.removeFirst();
    }
    return GlobalInputMonitor::eventFilter(watched, event);
}

bool XInputGlobalMonitor::ownWindowHasKeyboard()
{
    return QGuiApplication::focusWindow() != nullptr;
}

bool XInputGlobalMonitor::ownWindowAt(QPoint position)
{
    return QGuiApplication::topLevelAt(position) != nullptr;
}

void XInputGlobalMonitor::handle(uint16_t type, quint32 detail, quint32 time,
    std::optional<QPoint> position, std::optional<bool> capsLock)
{
    GlobalInputEvent e;
    e.time = time;
    switch (type) {
    case XCB_INPUT_RAW_KEY_PRESS:
    case XCB_INPUT_RAW_KEY_RELEASE: {
        const bool down = type == XCB_INPUT_RAW_KEY_PRESS;
        e.type = down ? GlobalInputEvent::Type::keyDown : GlobalInputEvent::Type::keyUp;
        e.keysym = keymap().plainKeysym(xcb_keycode_t(detail));
        // Tracked even for our own windows, so the state is right when the focus leaves.
        if (const quint32 bit = modifierBit(e.keysym)) {
            if (down)
                heldKeys_.insert(detail, bit);
            else
                heldKeys_.remove(detail);
        }
        if (ownWindowHasKeyboard())
            return;
        break;
    }
    case XCB_INPUT_RAW_BUTTON_PRESS:
    case XCB_INPUT_RAW_BUTTON_RELEASE: {
        const bool down = type == XCB_INPUT_RAW_BUTTON_PRESS;
        e.button = int(detail);
        // Tracked even for our own windows, so the state is right when the pointer leaves.
        if (e.button > kLastScrollButton) {
            if (down)
                heldExtraButtons_.insert(e.button);
            else
                heldExtraButtons_.remove(e.button);
        }
        if (e.button >= kFirstScrollButton && e.button <= kLastScrollButton) {
            // A wheel notch is a press and a release; the press alone is the scroll.
            if (!down)
                return;
            e.type = GlobalInputEvent::Type::scroll;
        } else {
            e.type = down ? GlobalInputEvent::Type::buttonDown : GlobalInputEvent::Type::buttonUp;
        }
        e.position = position.value_or(QCursor::pos());
        e.ownWindow = ownWindowAt(e.position)
            || (e.type == GlobalInputEvent::Type::buttonDown && ownPressTimes_.contains(time));
        // X hands a release to the window that had the press, so the release of a press on
        // one of our windows is ours too, even where that window is gone by the time the
        // release is read: the area selector closes as the button goes up.
        if (e.type == GlobalInputEvent::Type::buttonDown) {
            if (e.ownWindow)
                ownPresses_.insert(e.button);
            else
                ownPresses_.remove(e.button);
        } else if (e.type == GlobalInputEvent::Type::buttonUp) {
            e.ownWindow = ownPresses_.remove(e.button) || e.ownWindow;
        }
        if (e.ownWindow)
            break;
        if (e.type == GlobalInputEvent::Type::buttonDown) {
            const QStyleHints* hints = QGuiApplication::styleHints();
            e.clickCount = clicks_.press(e.button, time, e.position,
                hints->mouseDoubleClickInterval(), hints->mouseDoubleClickDistance());
        } else if (e.type == GlobalInputEvent::Type::buttonUp) {
            e.clickCount = clicks_.countFor(e.button);
        }
        break;
    }
    default:
        return;
    }
    e.modifiers = heldModifiers();
    if (capsLock) {
        // The recorded state is the one before the event: Caps Lock's own press turns it
        // over.
        e.capsLock = *capsLock
            != (e.type == GlobalInputEvent::Type::keyDown && e.keysym == XKB_KEY_Caps_Lock);
    } else if (X11Connection* x = X11Connection::shared()) {
        auto* reply = xcb_query_pointer_reply(
            x->connection(), xcb_query_pointer(x->connection(), x->root()), nullptr);
        if (reply) {
            e.capsLock = reply->mask & XCB_MOD_MASK_LOCK;
            free(reply);
        }
    }
    if (e.type != GlobalInputEvent::Type::keyDown && e.type != GlobalInputEvent::Type::keyUp)
        emit buttonAnywhere(e);
    if (!e.ownWindow)
        emit event(e);
}
