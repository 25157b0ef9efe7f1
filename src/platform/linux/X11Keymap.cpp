#include "platform/linux/X11Keymap.h"

#include "platform/KeySymbols.h"

#include <cstdlib>
#include <xkbcommon/xkbcommon-keysyms.h>

X11Keymap::X11Keymap(xcb_connection_t* conn)
{
    const xcb_setup_t* setup = xcb_get_setup(conn);
    minKeycode_ = setup->min_keycode;
    const int count = setup->max_keycode - setup->min_keycode + 1;
    auto* mapping = xcb_get_keyboard_mapping_reply(
        conn, xcb_get_keyboard_mapping(conn, minKeycode_, uint8_t(count)), nullptr);
    if (!mapping)
        return;
    perKeycode_ = mapping->keysyms_per_keycode;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(mapping);
    const int total = xcb_get_keyboard_mapping_keysyms_length(mapping);
    keysyms_.reserve(total);
    for (int i = 0; i < total; ++i)
        keysyms_.append(syms[i]);
    free(mapping);

    auto* modifiers = xcb_get_modifier_mapping_reply(conn, xcb_get_modifier_mapping(conn), nullptr);
    if (!modifiers)
        return;
    const int perModifier = modifiers->keycodes_per_modifier;
    const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(modifiers);
    QList<xcb_keycode_t> all(codes, codes + 8 * perModifier);
    free(modifiers);
    // Mod1 … Mod5 are assigned by the layout; Alt and Super are not always Mod1 and Mod4.
    for (int index = 3; index < 8; ++index) {
        const QList<xcb_keycode_t> row = all.mid(index * perModifier, perModifier);
        if (uint16_t m = maskHolding(row, index, {XKB_KEY_Alt_L, XKB_KEY_Alt_R, XKB_KEY_Meta_L}))
            altMask_ = m;
        if (uint16_t m = maskHolding(row, index, {XKB_KEY_Super_L, XKB_KEY_Super_R}))
            superMask_ = m;
        if (uint16_t m = maskHolding(row, index, {XKB_KEY_Num_Lock}))
            numLockMask_ = m;
    }
}

uint16_t X11Keymap::maskHolding(const QList<xcb_keycode_t>& modifierKeycodes, int index,
    std::initializer_list<quint32> keysyms) const
{
    for (xcb_keycode_t code : modifierKeycodes) {
        if (code == 0)
            continue;
        for (int column = 0; column < perKeycode_; ++column) {
            for (quint32 wanted : keysyms) {
                if (keysymAt(code, column) == wanted)
                    return uint16_t(1u << index);
            }
        }
    }
    return 0;
}

quint32 X11Keymap::keysymAt(xcb_keycode_t keycode, int column) const
{
    const int index = (int(keycode) - minKeycode_) * perKeycode_ + column;
    if (keycode < minKeycode_ || column >= perKeycode_ || index >= keysyms_.size())
        return 0;
    return keysyms_[index];
}

QList<X11Keymap::Match> X11Keymap::keycodesFor(quint32 keysym) const
{
    QList<Match> plain, shifted;
    if (!isValid() || keysym == 0)
        return {};
    const int count = keysyms_.size() / perKeycode_;
    for (int i = 0; i < count; ++i) {
        const auto code = xcb_keycode_t(minKeycode_ + i);
        if (keysymAt(code, 0) == keysym)
            plain.append({code, false});
        else if (perKeycode_ > 1 && keysymAt(code, 1) == keysym)
            shifted.append({code, true});
    }
    return plain + shifted;
}

quint32 X11Keymap::plainKeysym(xcb_keycode_t keycode) const
{
    return keysymAt(keycode, 0);
}

uint16_t X11Keymap::xModifiers(quint32 comboModifiers) const
{
    uint16_t state = 0;
    if (comboModifiers & KeyModifier::shift)
        state |= XCB_MOD_MASK_SHIFT;
    if (comboModifiers & KeyModifier::control)
        state |= XCB_MOD_MASK_CONTROL;
    if (comboModifiers & KeyModifier::alt)
        state |= altMask_;
    if (comboModifiers & KeyModifier::super)
        state |= superMask_;
    return state;
}

quint32 X11Keymap::comboModifiers(uint16_t xState) const
{
    quint32 bits = 0;
    if (xState & XCB_MOD_MASK_SHIFT)
        bits |= KeyModifier::shift;
    if (xState & XCB_MOD_MASK_CONTROL)
        bits |= KeyModifier::control;
    if (xState & altMask_)
        bits |= KeyModifier::alt;
    if (xState & superMask_)
        bits |= KeyModifier::super;
    return bits;
}
