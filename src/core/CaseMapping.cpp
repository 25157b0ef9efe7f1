#include "core/CaseMapping.h"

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

QString upperCased(const QString& text)
{
    return fromIcu(toIcu(text).toUpper(icu::Locale::getRoot()));
}

QString lowerCased(const QString& text)
{
    return fromIcu(toIcu(text).toLower(icu::Locale::getRoot()));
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
