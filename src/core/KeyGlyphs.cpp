#include "core/KeyGlyphs.h"

#include "core/KeyCombo.h"
#include "core/Shortcuts.h"
#include "core/TextLookup.h"

#include <QStringList>

namespace
{

// The keys a text may name, and what each language calls them. Languages not listed use
// the names printed on most keyboards.
enum class SpokenKey { ctrl, alt, shift, super, enter, backspace, esc };

QString nameOf(SpokenKey key, AppLanguage language)
{
    if (language == AppLanguage::de) {
        switch (key) {
        case SpokenKey::ctrl:
            return QStringLiteral("Strg");
        case SpokenKey::shift:
            return QStringLiteral("Umschalt");
        case SpokenKey::enter:
            return QStringLiteral("Eingabe");
        case SpokenKey::backspace:
            return QStringLiteral("Rücktaste");
        default:
            break;
        }
    } else if (language == AppLanguage::fr) {
        switch (key) {
        case SpokenKey::shift:
            return QStringLiteral("Maj");
        case SpokenKey::enter:
            return QStringLiteral("Entrée");
        case SpokenKey::backspace:
            return QStringLiteral("Retour arrière");
        case SpokenKey::esc:
            return QStringLiteral("Échap");
        default:
            break;
        }
    }
    switch (key) {
    case SpokenKey::ctrl:
        return QStringLiteral("Ctrl");
    case SpokenKey::alt:
        return QStringLiteral("Alt");
    case SpokenKey::shift:
        return QStringLiteral("Shift");
    case SpokenKey::super:
        return QStringLiteral("Super");
    case SpokenKey::enter:
        return QStringLiteral("Enter");
    case SpokenKey::backspace:
        return QStringLiteral("Backspace");
    case SpokenKey::esc:
        break;
    }
    return QStringLiteral("Esc");
}

quint32 modifierOf(QChar c, CommandKey command)
{
    switch (c.unicode()) {
    case u'⌃':
        return KeyModifier::control;
    case u'⌥':
        return KeyModifier::alt;
    case u'⇧':
        return KeyModifier::shift;
    case u'⌘':
        return command == CommandKey::ctrl ? KeyModifier::control : KeyModifier::super;
    }
    return 0;
}

QString keyGlyphName(QChar c, AppLanguage language)
{
    switch (c.unicode()) {
    case u'↩':
        return nameOf(SpokenKey::enter, language);
    case u'⌫':
        return nameOf(SpokenKey::backspace, language);
    case u'⎋':
        return nameOf(SpokenKey::esc, language);
    }
    return {};
}

// A key cap after modifier glyphs: a Latin letter or a digit. A letter of another script
// is the sentence going on ("⇧で翻訳").
bool isKeyCap(QChar c)
{
    return c.unicode() < 0x80 && c.isLetterOrNumber();
}

} // namespace

QString keyComboText(quint32 modifiers, const QString& key, AppLanguage language)
{
    QStringList parts;
    if (modifiers & KeyModifier::control)
        parts << nameOf(SpokenKey::ctrl, language);
    if (modifiers & KeyModifier::alt)
        parts << nameOf(SpokenKey::alt, language);
    if (modifiers & KeyModifier::shift)
        parts << nameOf(SpokenKey::shift, language);
    if (modifiers & KeyModifier::super)
        parts << nameOf(SpokenKey::super, language);
    if (!key.isEmpty())
        parts << key;
    return parts.join(u'+');
}

QString keyGlyphsToNames(const QString& text, CommandKey command)
{
    return keyGlyphsToNames(text, command, TextTables::shared().language());
}

QString keyGlyphsToNames(const QString& text, CommandKey command, AppLanguage language)
{
    QString out;
    out.reserve(text.size() + 16);
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        if (QString name = keyGlyphName(text[i], language); !name.isEmpty()) {
            out += name;
            ++i;
            continue;
        }
        quint32 set = 0;
        qsizetype j = i;
        while (j < n && modifierOf(text[j], command))
            set |= modifierOf(text[j++], command);
        if (j == i) {
            out += text[i++];
            continue;
        }
        const QChar next = j < n ? text[j] : QChar();
        const bool joinsWord
            = (next == u'-' || next == u'+') && j + 1 < n && text[j + 1].isLetter();
        QString key;
        if (QString name = keyGlyphName(next, language); !name.isEmpty()) {
            key = name;
            ++j;
        } else if (isKeyCap(next) || ((next == u'+' || next == u'-') && !joinsWord)) {
            key = QString(next);
            ++j;
        }
        QString names = keyComboText(set, key, language);
        const QString english = keyComboText(set, key, AppLanguage::en);
        if (key.isEmpty() && !names.contains(u'+')
            && text.mid(j, names.size() + 1) == u' ' + names) {
            // "⇧ Shift": the text already names the key beside its glyph.
            ++j;
            names.clear();
        } else if (key.isEmpty() && !english.contains(u'+')
            && text.mid(j, english.size() + 1) == u' ' + english
            && (j + english.size() + 1 >= n || !text[j + english.size() + 1].isLetter())) {
            // The English name beside the glyph gives way to the language's own, so the
            // key is named once ("Umschalt", not "Umschalt Shift").
            j += english.size() + 1;
        }
        out += names;
        i = j;
    }
    return out;
}

QString displayText(const QString& text, CommandKey command)
{
    return keyGlyphsToNames(Shortcuts::shared().substituteCurrentKeys(text), command);
}
