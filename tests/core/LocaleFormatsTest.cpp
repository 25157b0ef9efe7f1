// Dates follow the session's LC_TIME and numbers its LC_NUMERIC, LC_ALL over both, in the
// interface language's words. The expected texts are the locale data's (Qt's CLDR), so
// the test needs no locale generated on the machine; each date is formatted in the time
// it carries, so the zone and the day the test runs on do not matter.
#include "core/LocaleFormats.h"

#include "core/CountText.h"

#include <QHash>
#include <gtest/gtest.h>

namespace
{

LocaleFormats formatsFor(AppLanguage language, const QHash<QString, QString>& variables)
{
    return LocaleFormats(
        language, [&variables](const char* name) { return variables.value(QLatin1String(name)); });
}

} // namespace

TEST(LocaleFormats, DatesFollowLcTimeAndNumbersLcNumericApartFromLang)
{
    const QDate date(2026, 12, 17);
    const QDateTime evening(date, QTime(18, 39));
    struct Case {
        AppLanguage language;
        QHash<QString, QString> variables;
        const char* date;
        const char* dateTime;
        const char* number;
    };
    const Case cases[] = {
        // As `date +%x` and printf "%'.1f" write them in those regions.
        {AppLanguage::en, {{"LANG", "en_US.UTF-8"}, {"LC_TIME", "en_GB.UTF-8"}}, "17/12/2026",
            "17/12/2026 18:39", "1,234,567.5"},
        {AppLanguage::en, {{"LANG", "en_US.UTF-8"}, {"LC_NUMERIC", "de_DE.UTF-8"}}, "12/17/26",
            "12/17/26 6:39 PM", "1.234.567,5"},
        // LC_ALL over both.
        {AppLanguage::en,
            {{"LANG", "en_US.UTF-8"}, {"LC_ALL", "de_DE.UTF-8"}, {"LC_TIME", "en_GB.UTF-8"},
                {"LC_NUMERIC", "en_US.UTF-8"}},
            "17.12.26", "17.12.26 18:39", "1.234.567,5"},
        // Only LANG: a region of the interface language keeps its forms, another language's
        // does not.
        {AppLanguage::en, {{"LANG", "en_GB.UTF-8"}}, "17/12/2026", "17/12/2026 18:39",
            "1,234,567.5"},
        {AppLanguage::en, {{"LANG", "de_DE.UTF-8"}}, "12/17/26", "12/17/26 6:39 PM", "1,234,567.5"},
        // The C locale names no region.
        {AppLanguage::fr, {{"LANG", "fr_FR.UTF-8"}, {"LC_ALL", "C"}}, "17/12/2026",
            "17/12/2026 18:39", "1\u202f234\u202f567,5"},
        // German words in the American order.
        {AppLanguage::de, {{"LANG", "de_DE.UTF-8"}, {"LC_TIME", "en_US.UTF-8"}}, "12/17/26",
            "12/17/26 6:39 PM", "1.234.567,5"},
    };
    for (const Case& c : cases) {
        const LocaleFormats formats = formatsFor(c.language, c.variables);
        SCOPED_TRACE(QStringList(c.variables.keys()).join(u' ').toStdString() + " "
            + c.language.rawValue().toStdString());
        EXPECT_EQ(formats.shortDate(date), QString::fromUtf8(c.date));
        EXPECT_EQ(formats.shortDateTime(evening), QString::fromUtf8(c.dateTime));
        EXPECT_EQ(formats.number(1234567.5, 1), QString::fromUtf8(c.number));
    }
}

TEST(LocaleFormats, WordsStayTheInterfaceLanguagesInARegionOfAnotherLanguage)
{
    const QDate date(2026, 12, 17);
    // English in Germany: the locale data has it, with German forms and English words.
    const LocaleFormats inGermany
        = formatsFor(AppLanguage::en, {{"LANG", "en_US.UTF-8"}, {"LC_TIME", "de_DE.UTF-8"}});
    EXPECT_EQ(inGermany.shortDate(date), QStringLiteral("17.12.26"));
    EXPECT_EQ(inGermany.dates().toString(date, QStringLiteral("d MMMM")), "17 December");
    // Japanese in Germany: no such locale, so Japanese words in the German order.
    const LocaleFormats japanese
        = formatsFor(AppLanguage::ja, {{"LANG", "ja_JP.UTF-8"}, {"LC_TIME", "de_DE.UTF-8"}});
    EXPECT_EQ(japanese.shortDate(date), QStringLiteral("17.12.26"));
    EXPECT_EQ(japanese.dates().language(), QLocale::Japanese);

    // Sizes: the numbers of the region, the units of the interface language ("Mio" in French).
    const LocaleFormats frenchNumbers
        = formatsFor(AppLanguage::en, {{"LANG", "en_US.UTF-8"}, {"LC_NUMERIC", "fr_FR.UTF-8"}});
    EXPECT_EQ(
        frenchNumbers.dataSize(1234567, 2, QLocale::DataSizeIecFormat), QStringLiteral("1,18 MiB"));
    EXPECT_EQ(formatsFor(AppLanguage::fr, {{"LC_NUMERIC", "en_US.UTF-8"}})
                  .dataSize(1234567, 2, QLocale::DataSizeIecFormat),
        QStringLiteral("1.18 Mio"));
}
