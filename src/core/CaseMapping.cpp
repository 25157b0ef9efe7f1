#include "core/CaseMapping.h"

#include "core/TextLookup.h"

#include <QLocale>
#include <QTextBoundaryFinder>
#include <unicode/locid.h>
#include <unicode/ucasemap.h>
#include <unicode/unistr.h>

namespace
{

icu::UnicodeString toIcu(QStringView text)
{
    return icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
}

QString fromIcu(const icu::UnicodeString& text)
{
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

} // namespace

// Qt is built with ICU here, so QLocale cases by full Unicode rules: the C locale's are
// the language-neutral ones, and a language's its own (Turkish "i" → "İ", "I" → "ı").
QString upperCased(const QString& text)
{
    return QLocale::c().toUpper(text);
}

QString lowerCased(const QString& text)
{
    return QLocale::c().toLower(text);
}

QString caseFolded(const QString& text)
{
    return fromIcu(toIcu(text).foldCase(U_FOLD_CASE_DEFAULT));
}

QString capitalizedWords(const QString& text)
{
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        if (text[i].isSpace()) {
            out += text[i++];
            continue;
        }
        qsizetype end = i;
        while (end < text.size() && !text[end].isSpace())
            ++end;
        // The word alone is the whole string to ICU, so its very first character is the one
        // title-cased (not the first letter after a bracket), and a final sigma is judged
        // at the word's own end.
        icu::UnicodeString word = toIcu(QStringView(text).sliced(i, end - i));
        word.toTitle(nullptr, icu::Locale::getRoot(),
            U_TITLECASE_WHOLE_STRING | U_TITLECASE_NO_BREAK_ADJUSTMENT);
        out += fromIcu(word);
        i = end;
    }
    return out;
}

QString upperCasedIn(const QString& text, AppLanguage language)
{
    return language.locale().toUpper(text);
}

QString lowerCasedIn(const QString& text, AppLanguage language)
{
    return language.locale().toLower(text);
}

QString interfaceUpperCased(const QString& text)
{
    return upperCasedIn(text, TextTables::shared().language());
}

QString interfaceLowerCased(const QString& text)
{
    return lowerCasedIn(text, TextTables::shared().language());
}

QString withLowerFirstCharacter(const QString& text)
{
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
    const qsizetype end = characters.toNextBoundary();
    if (end <= 0)
        return text;
    return interfaceLowerCased(text.first(end)) + text.mid(end);
}
