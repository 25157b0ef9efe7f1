#pragma once

#include <QList>
#include <QtGlobal>
#include <xcb/xcb.h>

// The server's keyboard mapping as read at construction: which keycodes carry a keysym,
// and which modifier bits Alt, Super and Num Lock sit on. Hot keys and synthetic keys
// both read it fresh for each job, so a layout switch in between is picked up.
class X11Keymap
{
public:
    explicit X11Keymap(xcb_connection_t* conn);

    bool isValid() const { return perKeycode_ > 0; }

    // Keycodes whose first group has the keysym on its plain level (first) or its
    // Shift level (after), each with the level it was found on.
    struct Match {
        xcb_keycode_t keycode;
        bool needsShift;
    };
    QList<Match> keycodesFor(quint32 keysym) const;
    // What the key types without modifiers; 0 for an unknown keycode.
    quint32 plainKeysym(xcb_keycode_t keycode) const;

    uint16_t altMask() const { return altMask_; }
    uint16_t superMask() const { return superMask_; }
    uint16_t numLockMask() const { return numLockMask_; }

    // The X modifier state of a set of combo modifier bits, and back.
    uint16_t xModifiers(quint32 comboModifiers) const;
    quint32 comboModifiers(uint16_t xState) const;

private:
    quint32 keysymAt(xcb_keycode_t keycode, int column) const;
    uint16_t maskHolding(const QList<xcb_keycode_t>& modifierKeycodes, int index,
        std::initializer_list<quint32> keysyms) const;

    xcb_keycode_t minKeycode_ = 0;
    int perKeycode_ = 0;
    QList<quint32> keysyms_;
    uint16_t altMask_ = XCB_MOD_MASK_1;
    uint16_t superMask_ = XCB_MOD_MASK_4;
    uint16_t numLockMask_ = XCB_MOD_MASK_2;
};
