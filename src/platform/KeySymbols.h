#pragma once

#include <QString>
#include <QtGlobal>

// Keys are named by X11 keysym everywhere above the platform layer: a keysym says which
// key the user meant on their own layout, and the stored shortcuts keep it as a number.
namespace Keysym
{
constexpr quint32 space = 0x20;
constexpr quint32 backspace = 0xff08;
constexpr quint32 tab = 0xff09;
constexpr quint32 returnKey = 0xff0d;
constexpr quint32 escape = 0xff1b;
constexpr quint32 home = 0xff50;
constexpr quint32 left = 0xff51;
constexpr quint32 up = 0xff52;
constexpr quint32 right = 0xff53;
constexpr quint32 down = 0xff54;
constexpr quint32 pageUp = 0xff55;
constexpr quint32 pageDown = 0xff56;
constexpr quint32 end = 0xff57;
constexpr quint32 f1 = 0xffbe; // F2 … F35 follow one by one
constexpr quint32 deleteKey = 0xffff;

// The keysym of a Qt key code, for key events that carry no native key (offscreen).
// Letters come out in lower case. 0 when there is none.
quint32 fromQtKey(int qtKey);

// The key's own character in upper case ("D", "1", "Ö"); empty for keys that type no
// visible character.
QString character(quint32 keysym);

// The keysym's X11 name ("Print", "XF86AudioPlay"); empty for a value that names no key.
QString name(quint32 keysym);

// Shift, Control, Alt, Super, Caps Lock and the like: keys that are never a combo's key.
bool isModifier(quint32 keysym);
} // namespace Keysym

// The modifier bits of a key combination. They keep the values that stored shortcuts
// use.
namespace KeyModifier
{
constexpr quint32 super = 0x100;
constexpr quint32 shift = 0x200;
constexpr quint32 alt = 0x800;
constexpr quint32 control = 0x1000;
constexpr quint32 all = super | shift | alt | control;
} // namespace KeyModifier
