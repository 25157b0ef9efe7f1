#pragma once

#include "core/AppLanguage.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <functional>

// How the program writes dates, times and numbers: in the interface language's words, in
// the forms of the region the session chose for each, as the desktop's other programs
// follow them: dates and times by LC_TIME, numbers by LC_NUMERIC, LC_ALL over both. Where
// the session sets neither, LANG decides as AppLanguage::formatLocale() says. Every place
// that shows a date, a time or a number with decimals writes it through here.
class LocaleFormats
{
public:
    // The value of one environment variable of the session, empty when unset.
    using Environment = std::function<QString(const char* name)>;

    LocaleFormats(AppLanguage language, const Environment& environment);
    // The process's: its interface language in this process's environment, unless
    // setShared() gave others (before any other thread writes with them).
    static const LocaleFormats& shared();
    static void setShared(const LocaleFormats& formats);

    // The locale whose words and whose own forms write dates and times: the LC_TIME
    // region's when it speaks the interface language, else that language in the region
    // where the locale data knows it there ("en_DE"), else the language's own.
    const QLocale& dates() const { return dateWords_; }
    // The locale that writes numbers: the LC_NUMERIC region's, whatever its language, as
    // numbers carry no words.
    const QLocale& numbers() const { return numbers_; }

    // The region's short forms in the interface language's words ("17/12/2026",
    // "17.12.26 15:04"), each in the time it carries.
    QString shortDate(const QDate& date) const;
    QString shortDateTime(const QDateTime& dateTime) const;
    // A number with `decimals` decimals, grouped ("1.234.567,5").
    QString number(double value, int decimals) const;
    // A size of at least one unit ("1,2 MB"): the number as numbers() writes it, the unit
    // in the interface language's words.
    QString dataSize(qint64 bytes, int precision, QLocale::DataSizeFormats format) const;

private:
    QLocale dateWords_;
    QLocale dateForms_;
    QLocale numbers_;
    QLocale units_;
};
