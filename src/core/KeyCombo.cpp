#include "core/KeyCombo.h"

#include "core/KeyGlyphs.h"
#include "core/TextLookup.h"

#include <QStringList>
#include <array>

namespace
{

struct NamedKey {
    quint32 keysym;
    const char* name;
};

constexpr std::array<NamedKey, 14> kSpecialKeys{{
    {Keysym::space, "Space"},
    {Keysym::returnKey, "Enter"},
    {Keysym::tab, "Tab"},
    {Keysym::backspace, "Backspace"},
    {Keysym::deleteKey, "Delete"},
    {Keysym::escape, "Esc"},
    {Keysym::left, "Left"},
    {Keysym::right, "Right"},
    {Keysym::up, "Up"},
    {Keysym::down, "Down"},
    {Keysym::home, "Home"},
    {Keysym::end, "End"},
    {Keysym::pageUp, "Page Up"},
    {Keysym::pageDown, "Page Down"},
}};

constexpr quint32 kFunctionKeyCount = 19;

// Reads "123" or "+123" and nothing else, within 32 bits.
std::optional<quint32> parseNumber(QStringView piece)
{
    if (piece.startsWith(u'+'))
        piece = piece.mid(1);
    if (piece.isEmpty())
        return std::nullopt;
    quint64 value = 0;
    for (QChar c : piece) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + quint64(c.unicode() - u'0');
        if (value > 0xffffffffull)
            return std::nullopt;
    }
    return quint32(value);
}

} // namespace

std::optional<KeyCombo> KeyCombo::fromString(const QString& text)
{
    QList<quint32> numbers;
    for (QStringView piece : QStringView(text).split(u':', Qt::SkipEmptyParts)) {
        if (auto n = parseNumber(piece))
            numbers.append(*n);
    }
    if (numbers.size() != 2)
        return std::nullopt;
    return KeyCombo{numbers[0], numbers[1]};
}

QString KeyCombo::storedText() const
{
    return QStringLiteral("%1:%2").arg(keyCode).arg(modifiers);
}

QString KeyCombo::display() const
{
    return keyComboText(modifiers, keyName(keyCode), TextTables::shared().language());
}

QString KeyCombo::glyphs() const
{
    QString text;
    if (modifiers & KeyModifier::control)
        text += u'⌃';
    if (modifiers & KeyModifier::alt)
        text += u'⌥';
    if (modifiers & KeyModifier::shift)
        text += u'⇧';
    if (modifiers & KeyModifier::super)
        text += u'⌘';
    return text + keyName(keyCode);
}

bool KeyCombo::isFunctionKey(quint32 keyCode)
{
    return keyCode >= Keysym::f1 && keyCode < Keysym::f1 + kFunctionKeyCount;
}

QString keyName(quint32 keyCode)
{
    if (KeyCombo::isFunctionKey(keyCode))
        return QStringLiteral("F%1").arg(keyCode - Keysym::f1 + 1);
    for (const NamedKey& key : kSpecialKeys) {
        if (key.keysym == keyCode)
            return QString::fromLatin1(key.name);
    }
    if (QString c = Keysym::character(keyCode); !c.isEmpty())
        return c;
    if (QString n = Keysym::name(keyCode); !n.isEmpty())
        return n;
    return QStringLiteral("#%1").arg(keyCode);
}
