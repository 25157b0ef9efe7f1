#include "core/CountText.h"

#include "core/LocaleFormats.h"

PluralForm pluralForm(AppLanguage language, qint64 count)
{
    const qint64 n = count < 0 ? -count : count;
    const qint64 last = n % 10;
    const qint64 lastTwo = n % 100;
    const bool fewEnding = last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14);
    switch (language) {
    case AppLanguage::vi:
    case AppLanguage::ja:
    case AppLanguage::ko:
    case AppLanguage::zhHans:
    case AppLanguage::zhHant:
    case AppLanguage::th:
    case AppLanguage::id:
        return PluralForm::other;
    case AppLanguage::fr:
    case AppLanguage::ptBR:
        return n <= 1 ? PluralForm::one : PluralForm::other;
    case AppLanguage::ru:
        if (last == 1 && lastTwo != 11)
            return PluralForm::one;
        return fewEnding ? PluralForm::few : PluralForm::many;
    case AppLanguage::pl:
        if (n == 1)
            return PluralForm::one;
        return fewEnding ? PluralForm::few : PluralForm::many;
    case AppLanguage::en:
    case AppLanguage::de:
    case AppLanguage::es:
    case AppLanguage::it:
    case AppLanguage::tr:
    case AppLanguage::nl:
        break;
    }
    return n == 1 ? PluralForm::one : PluralForm::other;
}

QString pluralFormName(PluralForm form)
{
    switch (form) {
    case PluralForm::one:
        return QStringLiteral("one");
    case PluralForm::few:
        return QStringLiteral("few");
    case PluralForm::many:
        return QStringLiteral("many");
    case PluralForm::other:
        break;
    }
    return QStringLiteral("other");
}

CountForms::CountForms(AppLanguage language, const TextTables::PieceLoader& loader)
    : language_(language)
{
    QList<TextTable> pieces;
    for (const QString& name : TextTables::pieceNames(language))
        pieces.append(loader(name));
    const TextTable all = TextTables::merge(pieces);
    for (auto it = all.cbegin(); it != all.cend(); ++it)
        if (it.key().contains(u'#'))
            forms_.insert(it.key(), it.value());
}

const CountForms& CountForms::shared()
{
    static const CountForms forms(TextTables::shared().language());
    return forms;
}

QString CountForms::lookup(const TextTables& tables, const QString& key, qint64 count) const
{
    const PluralForm form = pluralForm(language_, count);
    if (form != PluralForm::other) {
        if (auto it = forms_.constFind(key + u'#' + pluralFormName(form)); it != forms_.cend())
            return *it;
    }
    return tables.lookup(key);
}

namespace
{
QString dataSizeTextWith(qint64 bytes, int precision, QLocale::DataSizeFormats format,
    const LocaleFormats& formats, const TextTables& tables, const CountForms& forms)
{
    const qint64 unit = format & QLocale::DataSizeBase1000 ? 1000 : 1024;
    if (bytes < 0 || bytes >= unit)
        return formats.dataSize(bytes, precision, format);
    return substitutePlaceholders(forms.lookup(tables, QStringLiteral("%@ byte"), bytes),
        {formats.numbers().toString(bytes)});
}
} // namespace

QString dataSizeText(qint64 bytes, int precision, QLocale::DataSizeFormats format)
{
    return dataSizeTextWith(bytes, precision, format, LocaleFormats::shared(), TextTables::shared(),
        CountForms::shared());
}

QString dataSizeTextIn(
    AppLanguage language, qint64 bytes, int precision, QLocale::DataSizeFormats format)
{
    const LocaleFormats own(language, [](const char*) { return QString(); });
    return dataSizeTextWith(
        bytes, precision, format, own, TextTables(language), CountForms(language));
}
