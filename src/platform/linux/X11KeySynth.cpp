#include "platform/linux/X11KeySynth.h"

#include "platform/KeySymbols.h"
#include "platform/linux/X11Connection.h"
#include "platform/linux/X11Keymap.h"

#include <QList>
#include <cstdlib>
#include <xcb/xtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

namespace
{

bool hasXTest(xcb_connection_t* conn)
{
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(conn, &xcb_test_id);
    return ext && ext->present;
}

} // namespace

quint32 X11KeySynth::heldModifiers()
{
    X11Connection* x = X11Connection::shared();
    if (!x)
        return 0;
    auto* reply = xcb_query_pointer_reply(
        x->connection(), xcb_query_pointer(x->connection(), x->root()), nullptr);
    if (!reply)
        return 0;
    const uint16_t state = reply->mask;
    free(reply);
    return X11Keymap(x->connection()).comboModifiers(state);
}

bool X11KeySynth::postCommandKeystroke(quint32 keysym, quint32 modifiers)
{
    X11Connection* x = X11Connection::shared();
    if (!x || !hasXTest(x->connection()))
        return false;
    xcb_connection_t* conn = x->connection();
    const X11Keymap keymap(conn);

    const struct {
        quint32 bit;
        quint32 keysym;
    } modifierKeys[]
        = {{KeyModifier::control, XKB_KEY_Control_L}, {KeyModifier::alt, XKB_KEY_Alt_L},
            {KeyModifier::shift, XKB_KEY_Shift_L}, {KeyModifier::super, XKB_KEY_Super_L}};
    QList<xcb_keycode_t> held;
    for (const auto& m : modifierKeys) {
        if (!(modifiers & m.bit))
            continue;
        const QList<X11Keymap::Match> codes = keymap.keycodesFor(m.keysym);
        if (!codes.isEmpty())
            held.append(codes.first().keycode);
    }
    const QList<X11Keymap::Match> keys = keymap.keycodesFor(keysym);
    // A key found only on its Shift level needs Shift as well, unless it is held anyway.
    const bool addShift
        = !keys.isEmpty() && keys.first().needsShift && !(modifiers & KeyModifier::shift);
    if (addShift) {
        const QList<X11Keymap::Match> shift = keymap.keycodesFor(XKB_KEY_Shift_L);
        if (!shift.isEmpty())
            held.append(shift.first().keycode);
    }

    auto fake = [conn](uint8_t type, xcb_keycode_t code) {
        xcb_test_fake_input(conn, type, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    };
    for (xcb_keycode_t code : std::as_const(held))
        fake(XCB_KEY_PRESS, code);
    if (!keys.isEmpty()) {
        fake(XCB_KEY_PRESS, keys.first().keycode);
        fake(XCB_KEY_RELEASE, keys.first().keycode);
    }
    for (auto it = held.crbegin(); it != held.crend(); ++it)
        fake(XCB_KEY_RELEASE, *it);
    xcb_flush(conn);
    return !keys.isEmpty();
}
