#pragma once

#include "core/TextLookup.h"

// The forms a language gives a noun after a whole number, named as in the Unicode locale
// data. Languages without such forms use `other` for every number.
enum class PluralForm { one, few, many, other };
PluralForm pluralForm(AppLanguage language, qint64 count);
QString pluralFormName(PluralForm form);

// The forms of counted texts in one language. A table may hold, beside a counted text's
// key, the forms some numbers need under the key followed by "#" and the form's name
// ("%@ mục#one"); the plain key holds the form for every other number.
class CountForms
{
public:
    explicit CountForms(
        AppLanguage language, const TextTables::PieceLoader& loader = TextTables::builtInPiece);
    // The forms of the process's interface language.
    static const CountForms& shared();

    // The text for `count` things, before the count is filled in.
    QString lookup(const TextTables& tables, const QString& key, qint64 count) const;

private:
    AppLanguage language_;
    TextTable forms_;
};

// The text for a count of things in the interface language ("1 item", "2 items"); the
// count fills the first "%@".
inline QString countText(const char* key, qint64 count)
{
    return substitutePlaceholders(
        CountForms::shared().lookup(TextTables::shared(), QString::fromUtf8(key), count),
        {QString::number(count)});
}

// A counted text whose "%@" are filled in turn by `args`: the count only chooses the form,
// so it may stand anywhere among them ("Edited %@ · %@ characters").
template <typename... Args>
QString countedText(const QString& key, qint64 count, const Args&... args)
{
    return substitutePlaceholders(CountForms::shared().lookup(TextTables::shared(), key, count),
        {textlookup_detail::toText(args)...});
}

template <typename... Args> QString countedText(const char* key, qint64 count, const Args&... args)
{
    return countedText(QString::fromUtf8(key), count, args...);
}

// A file's size as the interface language writes it: a count of bytes below the first unit
// takes the language's counted forms ("1 байт", "3 байта", "35 байт"), larger sizes are
// written as LocaleFormats writes them ("1,2 MB").
QString dataSizeText(
    qint64 bytes, int precision = 1, QLocale::DataSizeFormats format = QLocale::DataSizeSIFormat);
// The same in `language`, with its tables and its own forms.
QString dataSizeTextIn(AppLanguage language, qint64 bytes, int precision = 1,
    QLocale::DataSizeFormats format = QLocale::DataSizeSIFormat);
