#include "platform/linux/X11GlobalHotKeys.h"

#include "platform/KeySymbols.h"
#include "platform/linux/X11Keymap.h"

#include <QGuiApplication>
#include <algorithm>
#include <cstdlib>

X11GlobalHotKeys::X11GlobalHotKeys(QObject* parent)
    : GlobalHotKeys(parent)
{
    // Only Qt's own connection delivers events to the native event filter.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return;
    conn_ = x11->connection();
    root_ = xcb_setup_roots_iterator(xcb_get_setup(conn_)).data->root;
    qGuiApp->installNativeEventFilter(this);
}

X11GlobalHotKeys::~X11GlobalHotKeys()
{
    if (!conn_)
        return;
    ungrabAll();
    if (qGuiApp)
        qGuiApp->removeNativeEventFilter(this);
}

GlobalHotKeys::Grab X11GlobalHotKeys::grab(quint32 id, quint32 keysym, quint32 modifiers)
{
    if (!conn_)
        return Grab::noDisplay;
    const X11Keymap keymap(conn_);
    const QList<X11Keymap::Match> keys = keymap.keycodesFor(keysym);
    if (keys.isEmpty())
        return Grab::noKey;
    numLockMask_ = keymap.numLockMask();
    relevantMask_ = keymap.xModifiers(KeyModifier::all);
    const uint16_t mods = keymap.xModifiers(modifiers);
    // X matches grabs on the exact modifier state, so Caps Lock and Num Lock each need
    // their own grab. Keys are grabbed by keycode: Alt+Shift+1 arrives as keycode 10
    // with Shift held whatever the Shift level of that key types.
    const uint16_t locks[]
        = {0, XCB_MOD_MASK_LOCK, numLockMask_, uint16_t(XCB_MOD_MASK_LOCK | numLockMask_)};
    QList<KeyGrab> made;
    bool refused = false;
    for (const X11Keymap::Match& key : keys) {
        for (uint16_t lock : locks) {
            // Not owner events: with one of our windows focused X would report the press
            // and release to that window, where they would pass for ordinary typing.
            auto cookie = xcb_grab_key_checked(conn_, 0, root_, uint16_t(mods | lock), key.keycode,
                XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
            if (xcb_generic_error_t* error = xcb_request_check(conn_, cookie)) {
                refused = true;
                free(error);
                break;
            }
            made.append({id, key.keycode, uint16_t(mods | lock)});
        }
        if (refused)
            break;
    }
    if (refused) {
        // Half a hot key would fire only with Caps Lock on, say: take none of it.
        for (const KeyGrab& g : made)
            ungrab(g);
        xcb_flush(conn_);
        return Grab::refused;
    }
    grabs_ += made;
    xcb_flush(conn_);
    return Grab::grabbed;
}

void X11GlobalHotKeys::ungrab(const KeyGrab& g)
{
    xcb_ungrab_key(conn_, g.keycode, root_, g.modifiers);
}

GlobalHotKeys::Grab X11GlobalHotKeys::probe(quint32 keysym, quint32 modifiers)
{
    const qsizetype held = grabs_.size();
    const Grab result = grab(0, keysym, modifiers);
    if (result != Grab::grabbed)
        return result;
    // A second grab of a combination we hold succeeds too; releasing it would drop ours.
    const QList<KeyGrab> made = grabs_.mid(held);
    grabs_.resize(held);
    for (const KeyGrab& g : made) {
        const bool ours = std::any_of(grabs_.cbegin(), grabs_.cend(), [&g](const KeyGrab& h) {
            return h.keycode == g.keycode && h.modifiers == g.modifiers;
        });
        if (!ours)
            ungrab(g);
    }
    xcb_flush(conn_);
    return result;
}

void X11GlobalHotKeys::ungrabAll()
{
    if (!conn_)
        return;
    for (const KeyGrab& g : std::as_const(grabs_))
        ungrab(g);
    grabs_.clear();
    down_.clear();
    xcb_flush(conn_);
}

std::optional<quint32> X11GlobalHotKeys::plainKeysym(quint32 nativeScanCode)
{
    if (!conn_ || nativeScanCode == 0 || nativeScanCode > 255)
        return std::nullopt;
    const quint32 keysym = X11Keymap(conn_).plainKeysym(xcb_keycode_t(nativeScanCode));
    return keysym ? std::optional<quint32>(keysym) : std::nullopt;
}

bool X11GlobalHotKeys::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t" || grabs_.isEmpty())
        return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    const uint8_t type = event->response_type & ~0x80;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    // Press and release events share one layout.
    auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
    if (key->event != root_) {
        // The hot key's action may open a window that grabs the keyboard before the key
        // comes up; its release then arrives there, and the key must not stay held.
        if (type == XCB_KEY_RELEASE)
            down_.remove(key->detail);
        return false;
    }
    const uint16_t mods = key->state & relevantMask_;
    for (const KeyGrab& g : std::as_const(grabs_)) {
        if (g.keycode != key->detail || (g.modifiers & relevantMask_) != mods)
            continue;
        if (type == XCB_KEY_RELEASE) {
            down_.remove(key->detail);
            return true;
        }
        if (down_.contains(key->detail))
            return true; // auto-repeat while held
        down_.insert(key->detail);
        const quint32 id = g.id;
        QMetaObject::invokeMethod(
            this, [this, id] { emit pressed(id); }, Qt::QueuedConnection);
        // Qt sees the press too: it has no window of ours to deliver it to, but it takes
        // the press's time as the latest it knows. A window the hot key opens asks for the
        // keyboard with that time, and the X server ignores a request older than its last
        // change of focus, which on a busy desktop may be newer than anything Qt saw.
        return false;
    }
    // A release after the modifiers were let go no longer matches a grab's modifiers.
    if (type == XCB_KEY_RELEASE && down_.remove(key->detail))
        return true;
    return false;
}
