#include "core/KeyGlyphs.h"

#include "core/Shortcuts.h"

#include <QStringList>

namespace
{

// Modifier glyphs in the order Linux names them: Ctrl, Alt, Shift, Super.
enum Modifier { ctrl = 1, alt = 2, shift = 4, super = 8 };

int modifierOf(QChar c, CommandKey command)
{
    switch (c.unicode()) {
    case u'⌃':
        return ctrl;
    case u'⌥':
        return alt;
    case u'⇧':
        return shift;
    case u'⌘':
        return command == CommandKey::ctrl ? ctrl : super;
    }
    return 0;
}

QString keyGlyphName(QChar c)
{
    switch (c.unicode()) {
    case u'↩':
        return QStringLiteral("Enter");
    case u'⌫':
        return QStringLiteral("Backspace");
    case u'⎋':
        return QStringLiteral("Esc");
    }
    return {};
}

QStringList modifierNames(int set)
{
    QStringList names;
    if (set & ctrl)
        names << QStringLiteral("Ctrl");
    if (set & alt)
        names << QStringLiteral("Alt");
    if (set & shift)
        names << QStringLiteral("Shift");
    if (set & super)
        names << QStringLiteral("Super");
    return names;
}

} // namespace

QString keyGlyphsToNames(const QString& text, CommandKey command)
{
    QString out;
    out.reserve(text.size() + 16);
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        if (QString name = keyGlyphName(text[i]); !name.isEmpty()) {
            out += name;
            ++i;
            continue;
        }
        int set = 0;
        qsizetype j = i;
        while (j < n && modifierOf(text[j], command))
            set |= modifierOf(text[j++], command);
        if (j == i) {
            out += text[i++];
            continue;
        }
        QStringList parts = modifierNames(set);
        const QChar next = j < n ? text[j] : QChar();
        const bool joinsWord
            = (next == u'-' || next == u'+') && j + 1 < n && text[j + 1].isLetter();
        if (QString name = keyGlyphName(next); !name.isEmpty()) {
            parts << name;
            ++j;
        } else if (next.isLetterOrNumber() || ((next == u'+' || next == u'-') && !joinsWord)) {
            parts << QString(next);
            ++j;
        } else if (parts.size() == 1 && text.mid(j, parts[0].size() + 1) == u' ' + parts[0]) {
            // "⇧ Shift": the text already names the key beside its glyph.
            ++j;
            parts.clear();
        }
        out += parts.join(u'+');
        i = j;
    }
    return out;
}

QString displayText(const QString& text, CommandKey command)
{
    return keyGlyphsToNames(Shortcuts::shared().substituteCurrentKeys(text), command);
}
