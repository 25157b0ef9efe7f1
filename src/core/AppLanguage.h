#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <array>
#include <optional>

// The interface languages. The raw text is the language's identity and what the
// "appLanguage" setting stores.
class AppLanguage
{
public:
    enum Value { en, vi, ja, ko, zhHans, zhHant, fr, de, es, ptBR, it, ru, th, id, tr, pl, nl };

    constexpr AppLanguage(Value v)
        : value_(v)
    {
    }
    constexpr operator Value() const { return value_; }

    static const std::array<AppLanguage, 17>& allCases();

    // Exactly one of the 17 raw texts, case included.
    static std::optional<AppLanguage> fromRawValue(const QString& raw);
    // The interface language for one of the system's preferred-language identifiers.
    static std::optional<AppLanguage> fromLocaleIdentifier(const QString& identifier);
    // The setting when it names a language, else the first preferred language that maps
    // to one, else English.
    static AppLanguage choose(const QVariant& stored, const QStringList& preferredLanguages);

    // The language of this process: chosen once, at first use, from the user's settings
    // and the system's preferred languages.
    static AppLanguage current();

    QString rawValue() const;
    QString nativeName() const;
    QString flag() const;
    QString translationCode() const;
    // The locale that writes dates, times and numbers for people reading this language.
    QLocale locale() const;
    // The locale that writes dates, times and numbers in this language for a user whose own
    // locale is `user`: the user's when it is of this language, so that its region keeps
    // its forms (day first in "en_GB", "pt_PT"'s own dates under Portuguese), else this
    // language's own.
    QLocale formatLocale(const QLocale& user) const;

private:
    Value value_;
};

// The parts of a BCP 47 / POSIX locale identifier ("zh-Hant-HK", "pt_BR", "sr_RS@latin").
struct LocaleParts {
    QString language; // lower case
    QString script; // title case, empty when absent
    QString region; // upper case, empty when absent
};
std::optional<LocaleParts> parseLocaleIdentifier(const QString& identifier);

// The system's preferred interface languages, most preferred first.
QStringList systemPreferredLanguages();
