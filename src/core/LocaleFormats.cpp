#include "core/LocaleFormats.h"

namespace
{

// The region a category's variable names, when the session sets one: LC_ALL over the
// category's own. "C" and "POSIX" name no region, nor does a name Qt does not know.
std::optional<QLocale> chosenRegion(
    const LocaleFormats::Environment& environment, const char* category)
{
    QString name = environment("LC_ALL");
    if (name.isEmpty())
        name = environment(category);
    if (name.isEmpty())
        return std::nullopt;
    const QLocale region(name);
    if (region.language() == QLocale::C || region.language() == QLocale::AnyLanguage)
        return std::nullopt;
    return region;
}

// `language` in `region`: the region's own locale when it speaks that language; the
// language's locale for that territory where the data has one; else the language's own.
QLocale speaking(AppLanguage language, const QLocale& region)
{
    if (AppLanguage::fromLocaleIdentifier(region.name()) == language)
        return region;
    const QLocale own = language.locale();
    const QLocale there(own.language(), own.script(), region.territory());
    if (there.language() == own.language() && there.territory() == region.territory())
        return there;
    return own;
}

} // namespace

LocaleFormats::LocaleFormats(AppLanguage language, const Environment& environment)
{
    QString lang = environment("LANG");
    const QLocale session = language.formatLocale(QLocale(lang.isEmpty() ? "C" : lang));
    units_ = session;
    if (const auto region = chosenRegion(environment, "LC_TIME")) {
        dateForms_ = *region;
        dateWords_ = speaking(language, *region);
    } else {
        dateForms_ = session;
        dateWords_ = session;
    }
    numbers_ = chosenRegion(environment, "LC_NUMERIC").value_or(session);
}

namespace
{
LocaleFormats& sharedFormats()
{
    static LocaleFormats formats(
        AppLanguage::current(), [](const char* name) { return qEnvironmentVariable(name); });
    return formats;
}
} // namespace

const LocaleFormats& LocaleFormats::shared()
{
    return sharedFormats();
}

void LocaleFormats::setShared(const LocaleFormats& formats)
{
    sharedFormats() = formats;
}

QString LocaleFormats::shortDate(const QDate& date) const
{
    return dateWords_.toString(date, dateForms_.dateFormat(QLocale::ShortFormat));
}

QString LocaleFormats::shortDateTime(const QDateTime& dateTime) const
{
    return dateWords_.toString(dateTime, dateForms_.dateTimeFormat(QLocale::ShortFormat));
}

QString LocaleFormats::number(double value, int decimals) const
{
    return numbers_.toString(value, 'f', decimals);
}

QString LocaleFormats::dataSize(qint64 bytes, int precision, QLocale::DataSizeFormats format) const
{
    const QString inWords = units_.formattedDataSize(bytes, precision, format);
    if (numbers_ == units_)
        return inWords;
    // Qt writes the number, one space and the unit; both locales pick the same unit.
    const QString inNumbers = numbers_.formattedDataSize(bytes, precision, format);
    return inNumbers.left(inNumbers.lastIndexOf(u' ')) + inWords.mid(inWords.lastIndexOf(u' '));
}
