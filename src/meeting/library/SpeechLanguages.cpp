#include "meeting/library/SpeechLanguages.h"

#include <QLocale>
#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace
{

const QString kVietnamese = QStringLiteral("vi-VN");

// ICU names languages in any language; Qt only in their own.
QString displayName(const QString& identifier, const QString& displayLocale)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale = icu::Locale::forLanguageTag(identifier.toStdString(), status);
    if (U_FAILURE(status) || locale.isBogus())
        return identifier;
    icu::UnicodeString name;
    locale.getDisplayName(icu::Locale(displayLocale.toStdString().c_str()), name);
    std::string utf8;
    name.toUTF8String(utf8);
    const QString result = QString::fromStdString(utf8);
    return result.isEmpty() ? identifier : result;
}

} // namespace

const QList<Language>& speechLanguages()
{
    static const QList<Language> table{
        {QStringLiteral("vi-VN"), QStringLiteral("Tiếng Việt"), QStringLiteral("🇻🇳")},
        {QStringLiteral("en-US"), QStringLiteral("English (US)"), QStringLiteral("🇺🇸")},
        {QStringLiteral("en-GB"), QStringLiteral("English (UK)"), QStringLiteral("🇬🇧")},
        {QStringLiteral("en-IN"), QStringLiteral("English (India)"), QStringLiteral("🇮🇳")},
        {QStringLiteral("ja-JP"), QStringLiteral("日本語"), QStringLiteral("🇯🇵")},
        {QStringLiteral("ko-KR"), QStringLiteral("한국어"), QStringLiteral("🇰🇷")},
        {QStringLiteral("zh-CN"), QStringLiteral("中文 (普通话)"), QStringLiteral("🇨🇳")},
        {QStringLiteral("zh-TW"), QStringLiteral("中文 (台灣)"), QStringLiteral("🇹🇼")},
        // Cantonese is spoken mostly in Hong Kong: its flag, whatever the region code says.
        {QStringLiteral("yue-CN"), QStringLiteral("粵語"), QStringLiteral("🇭🇰")},
        {QStringLiteral("fr-FR"), QStringLiteral("Français"), QStringLiteral("🇫🇷")},
        {QStringLiteral("de-DE"), QStringLiteral("Deutsch"), QStringLiteral("🇩🇪")},
        {QStringLiteral("es-ES"), QStringLiteral("Español"), QStringLiteral("🇪🇸")},
        {QStringLiteral("es-MX"), QStringLiteral("Español (México)"), QStringLiteral("🇲🇽")},
        {QStringLiteral("pt-BR"), QStringLiteral("Português (Brasil)"), QStringLiteral("🇧🇷")},
        {QStringLiteral("it-IT"), QStringLiteral("Italiano"), QStringLiteral("🇮🇹")},
        {QStringLiteral("ru-RU"), QStringLiteral("Русский"), QStringLiteral("🇷🇺")},
        {QStringLiteral("th-TH"), QStringLiteral("ไทย"), QStringLiteral("🇹🇭")},
        {QStringLiteral("id-ID"), QStringLiteral("Bahasa Indonesia"), QStringLiteral("🇮🇩")},
        {QStringLiteral("ms-MY"), QStringLiteral("Bahasa Melayu"), QStringLiteral("🇲🇾")},
        {QStringLiteral("hi-IN"), QStringLiteral("हिन्दी"), QStringLiteral("🇮🇳")},
        {QStringLiteral("tr-TR"), QStringLiteral("Türkçe"), QStringLiteral("🇹🇷")},
        {QStringLiteral("nl-NL"), QStringLiteral("Nederlands"), QStringLiteral("🇳🇱")},
        {QStringLiteral("pl-PL"), QStringLiteral("Polski"), QStringLiteral("🇵🇱")},
        {QStringLiteral("sv-SE"), QStringLiteral("Svenska"), QStringLiteral("🇸🇪")},
        {QStringLiteral("uk-UA"), QStringLiteral("Українська"), QStringLiteral("🇺🇦")},
        {QStringLiteral("ar-SA"), QStringLiteral("العربية"), QStringLiteral("🇸🇦")},
    };
    return table;
}

Language speechLanguage(const QString& identifier, const QString& displayLocale)
{
    for (const Language& language : speechLanguages()) {
        if (language.code == identifier)
            return language;
    }
    const QString locale = displayLocale.isEmpty() ? QLocale::system().name() : displayLocale;
    return Language{identifier, displayName(identifier, locale), QStringLiteral("🌐")};
}

namespace
{
// The table's language for a locale identifier: by region, then by language.
std::optional<QString> speechMatch(const QString& identifier)
{
    const std::optional<LocaleParts> parts = parseLocaleIdentifier(identifier);
    if (!parts)
        return std::nullopt;
    if (!parts->region.isEmpty()) {
        const QString exact = parts->language + u'-' + parts->region;
        for (const Language& entry : speechLanguages()) {
            if (entry.code == exact)
                return entry.code;
        }
    }
    for (const Language& entry : speechLanguages()) {
        if (entry.code.startsWith(parts->language + u'-'))
            return entry.code;
    }
    return std::nullopt;
}
} // namespace

QString defaultSpeechLocale(const QStringList& preferredLanguages, AppLanguage interfaceLanguage)
{
    // Vietnamese anywhere in the list wins over a language preferred before it.
    for (const QString& preferred : preferredLanguages) {
        if (preferred.startsWith(QLatin1StringView("vi")))
            return kVietnamese;
    }
    if (interfaceLanguage == AppLanguage::vi)
        return kVietnamese;
    for (const QString& preferred : preferredLanguages) {
        if (const std::optional<QString> match = speechMatch(preferred))
            return *match;
    }
    // None of the desktop's languages is ours (a "C" locale): the speech follows the
    // interface, which has fallen back to a language of its own.
    return speechMatch(interfaceLanguage.locale().name()).value_or(kVietnamese);
}

QString defaultSpeechLocale()
{
    return defaultSpeechLocale(systemPreferredLanguages(), AppLanguage::current());
}
