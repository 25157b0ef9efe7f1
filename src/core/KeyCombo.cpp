#include "core/KeyCombo.h"

#include "core/KeyGlyphs.h"
#include "core/TextLookup.h"

#include <QStringList>
#include <algorithm>
#include <array>
#include <memory>
#include <unicode/locid.h>
#include <unicode/uscript.h>
#include <unicode/uspoof.h>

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

// The name of the script `name` is written in, in `language`, when `name` is a letter of
// a script other than Latin that reads as a Latin one: Cyrillic "А", Greek "Ο". Empty
// otherwise.
QString lookAlikeScript(const QString& name, AppLanguage language)
{
    if (name.isEmpty() || name.size() > 2 || !name.at(0).isLetter())
        return {};
    const char32_t c = name.toUcs4().value(0);
    UErrorCode status = U_ZERO_ERROR;
    const UScriptCode script = uscript_getScript(UChar32(c), &status);
    if (U_FAILURE(status) || script == USCRIPT_LATIN || script == USCRIPT_COMMON
        || script == USCRIPT_INHERITED)
        return {};
    const std::unique_ptr<USpoofChecker, decltype(&uspoof_close)> checker(
        uspoof_open(&status), &uspoof_close);
    std::array<UChar, 16> skeleton{};
    const int32_t length = U_SUCCESS(status)
        ? uspoof_getSkeleton(checker.get(), 0, reinterpret_cast<const UChar*>(name.utf16()),
            int32_t(name.size()), skeleton.data(), int32_t(skeleton.size()), &status)
        : 0;
    if (U_FAILURE(status) || length <= 0)
        return {};
    const QString prototype(reinterpret_cast<const QChar*>(skeleton.data()), length);
    const bool readsLatin = std::all_of(prototype.cbegin(), prototype.cend(),
        [](QChar p) { return p.script() == QChar::Script_Latin; });
    if (!readsLatin)
        return {};
    icu::UnicodeString shown;
    icu::Locale(QByteArray("und_").append(uscript_getShortName(script)).constData())
        .getDisplayScript(icu::Locale(language.locale().name().toLatin1().constData()), shown);
    return QString(reinterpret_cast<const QChar*>(shown.getBuffer()), shown.length());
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
    return display(TextTables::shared().language());
}

QString KeyCombo::display(AppLanguage language) const
{
    QString key = keyName(keyCode);
    // A key of another script that looks like a Latin letter is named with its script,
    // so that Alt+А (Cyrillic) is never read as Alt+A.
    // Chinese and Japanese write the note in their full-width brackets, with no space.
    if (const QString script = lookAlikeScript(key, language); !script.isEmpty()) {
        const bool fullWidth = language == AppLanguage::ja || language == AppLanguage::zhHans
            || language == AppLanguage::zhHant;
        key += fullWidth ? u'（' + script + u'）' : QStringLiteral(" (") + script + u')';
    }
    return keyComboText(modifiers, key, language);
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
