#include "platform/KeySymbols.h"

#include <QChar>
#include <array>
#include <xkbcommon/xkbcommon.h>

namespace
{

struct QtKeysym {
    int qtKey;
    quint32 keysym;
};

constexpr std::array<QtKeysym, 26> kSpecialKeys{{
    {Qt::Key_Escape, XKB_KEY_Escape},
    {Qt::Key_Tab, XKB_KEY_Tab},
    {Qt::Key_Backtab, XKB_KEY_Tab},
    {Qt::Key_Backspace, XKB_KEY_BackSpace},
    {Qt::Key_Return, XKB_KEY_Return},
    {Qt::Key_Enter, XKB_KEY_KP_Enter},
    {Qt::Key_Insert, XKB_KEY_Insert},
    {Qt::Key_Delete, XKB_KEY_Delete},
    {Qt::Key_Pause, XKB_KEY_Pause},
    {Qt::Key_Print, XKB_KEY_Print},
    {Qt::Key_Home, XKB_KEY_Home},
    {Qt::Key_End, XKB_KEY_End},
    {Qt::Key_Left, XKB_KEY_Left},
    {Qt::Key_Up, XKB_KEY_Up},
    {Qt::Key_Right, XKB_KEY_Right},
    {Qt::Key_Down, XKB_KEY_Down},
    {Qt::Key_PageUp, XKB_KEY_Page_Up},
    {Qt::Key_PageDown, XKB_KEY_Page_Down},
    {Qt::Key_Menu, XKB_KEY_Menu},
    {Qt::Key_Shift, XKB_KEY_Shift_L},
    {Qt::Key_Control, XKB_KEY_Control_L},
    {Qt::Key_Alt, XKB_KEY_Alt_L},
    {Qt::Key_Meta, XKB_KEY_Super_L},
    {Qt::Key_Super_L, XKB_KEY_Super_L},
    {Qt::Key_CapsLock, XKB_KEY_Caps_Lock},
    {Qt::Key_NumLock, XKB_KEY_Num_Lock},
}};

} // namespace

quint32 Keysym::fromQtKey(int qtKey)
{
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F35)
        return XKB_KEY_F1 + quint32(qtKey - Qt::Key_F1);
    for (const QtKeysym& k : kSpecialKeys) {
        if (k.qtKey == qtKey)
            return k.keysym;
    }
    // Qt names printable keys by their upper-case character; the keysym of such a key
    // is its lower-case character (Latin-1 directly, the rest in the Unicode block).
    if (qtKey > 0x20 && qtKey < 0x110000 && !(qtKey >= 0x7f && qtKey < 0xa0)) {
        const char32_t lower = QChar::toLower(char32_t(qtKey));
        return lower <= 0xff ? quint32(lower) : 0x01000000u | quint32(lower);
    }
    if (qtKey == Qt::Key_Space)
        return XKB_KEY_space;
    return 0;
}

QString Keysym::character(quint32 keysym)
{
    char utf8[8] = {};
    if (xkb_keysym_to_utf8(keysym, utf8, sizeof utf8) <= 0)
        return {};
    const QString text = QString::fromUtf8(utf8);
    // Return, Tab and the keypad give control characters; they are named, not typed.
    if (text.isEmpty() || !text.at(0).isPrint() || text.at(0).isSpace())
        return {};
    return text.toUpper();
}

QString Keysym::name(quint32 keysym)
{
    char buffer[64] = {};
    if (keysym == XKB_KEY_NoSymbol || xkb_keysym_get_name(keysym, buffer, sizeof buffer) <= 0)
        return {};
    // Values without a name come back as their hexadecimal number.
    if (buffer[0] == '0' && buffer[1] == 'x')
        return {};
    return QString::fromLatin1(buffer);
}

bool Keysym::isModifier(quint32 keysym)
{
    return (keysym >= XKB_KEY_Shift_L && keysym <= XKB_KEY_Hyper_R)
        || (keysym >= XKB_KEY_ISO_Lock && keysym <= XKB_KEY_ISO_Level5_Lock)
        || keysym == XKB_KEY_Mode_switch || keysym == XKB_KEY_Num_Lock;
}
