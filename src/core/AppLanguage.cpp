#include "core/AppLanguage.h"

#include "core/AppSettings.h"

#include <QLocale>
#include <QRegularExpression>

namespace
{

struct Row {
    AppLanguage::Value value;
    const char16_t* raw;
    const char16_t* nativeName;
    const char16_t* flag;
    const char16_t* translationCode;
};

constexpr Row kRows[] = {
    {AppLanguage::en, u"en", u"English", u"🇺🇸", u"en"},
    {AppLanguage::vi, u"vi", u"Tiếng Việt", u"🇻🇳", u"vi"},
    {AppLanguage::ja, u"ja", u"日本語", u"🇯🇵", u"ja"},
    {AppLanguage::ko, u"ko", u"한국어", u"🇰🇷", u"ko"},
    {AppLanguage::zhHans, u"zh-Hans", u"简体中文", u"🇨🇳", u"zh-CN"},
    {AppLanguage::zhHant, u"zh-Hant", u"繁體中文", u"🇹🇼", u"zh-TW"},
    {AppLanguage::fr, u"fr", u"Français", u"🇫🇷", u"fr"},
    {AppLanguage::de, u"de", u"Deutsch", u"🇩🇪", u"de"},
    {AppLanguage::es, u"es", u"Español", u"🇪🇸", u"es"},
    {AppLanguage::ptBR, u"pt-BR", u"Português (Brasil)", u"🇧🇷", u"pt"},
    {AppLanguage::it, u"it", u"Italiano", u"🇮🇹", u"it"},
    {AppLanguage::ru, u"ru", u"Русский", u"🇷🇺", u"ru"},
    {AppLanguage::th, u"th", u"ไทย", u"🇹🇭", u"th"},
    {AppLanguage::id, u"id", u"Bahasa Indonesia", u"🇮🇩", u"id"},
    {AppLanguage::tr, u"tr", u"Türkçe", u"🇹🇷", u"tr"},
    {AppLanguage::pl, u"pl", u"Polski", u"🇵🇱", u"pl"},
    {AppLanguage::nl, u"nl", u"Nederlands", u"🇳🇱", u"nl"},
};

const Row& row(AppLanguage::Value v)
{
    return kRows[v];
}

} // namespace

const std::array<AppLanguage, 17>& AppLanguage::allCases()
{
    static const std::array<AppLanguage, 17> cases
        = {en, vi, ja, ko, zhHans, zhHant, fr, de, es, ptBR, it, ru, th, id, tr, pl, nl};
    return cases;
}

QString AppLanguage::rawValue() const
{
    return QString::fromUtf16(row(value_).raw);
}
QString AppLanguage::nativeName() const
{
    return QString::fromUtf16(row(value_).nativeName);
}
QString AppLanguage::flag() const
{
    return QString::fromUtf16(row(value_).flag);
}
QString AppLanguage::translationCode() const
{
    return QString::fromUtf16(row(value_).translationCode);
}

std::optional<AppLanguage> AppLanguage::fromRawValue(const QString& raw)
{
    for (const Row& r : kRows) {
        if (raw == QStringView(r.raw))
            return AppLanguage(r.value);
    }
    return std::nullopt;
}

std::optional<LocaleParts> parseLocaleIdentifier(const QString& identifier)
{
    // Drop a POSIX encoding or modifier ("de_DE.UTF-8", "sr_RS@latin").
    QString id = identifier.section(u'.', 0, 0).section(u'@', 0, 0);
    const QStringList parts = id.split(QRegularExpression(QStringLiteral("[-_]")));
    static const QRegularExpression languageRe(QStringLiteral("^[A-Za-z]{2,3}$"));
    if (parts.isEmpty() || !languageRe.match(parts[0]).hasMatch())
        return std::nullopt;
    LocaleParts result;
    result.language = parts[0].toLower();
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString& p = parts[i];
        if (p.size() == 4 && result.script.isEmpty() && result.region.isEmpty()) {
            result.script = p.left(1).toUpper() + p.mid(1).toLower();
        } else if ((p.size() == 2 || p.size() == 3) && result.region.isEmpty()) {
            result.region = p.toUpper();
        }
    }
    return result;
}

std::optional<AppLanguage> AppLanguage::fromLocaleIdentifier(const QString& identifier)
{
    const auto parts = parseLocaleIdentifier(identifier);
    if (!parts)
        return std::nullopt;
    const QString& code = parts->language;
    if (code == u"zh") {
        if (!parts->script.isEmpty())
            return parts->script == u"Hant" ? zhHant : zhHans;
        const QString& r = parts->region;
        return (r == u"TW" || r == u"HK" || r == u"MO") ? zhHant : zhHans;
    }
    if (code == u"pt")
        return ptBR;
    if (code == u"in")
        return id;
    return fromRawValue(code);
}

AppLanguage AppLanguage::choose(const QVariant& stored, const QStringList& preferredLanguages)
{
    if (stored.typeId() == QMetaType::QString) {
        if (auto lang = fromRawValue(stored.toString()))
            return *lang;
    }
    for (const QString& identifier : preferredLanguages) {
        if (auto lang = fromLocaleIdentifier(identifier))
            return *lang;
    }
    return en;
}

QLocale AppLanguage::locale() const
{
    // Qt reads the BCP 47 raw values ("zh-Hant", "pt-BR") with their likely region.
    return QLocale(rawValue());
}

QLocale AppLanguage::formatLocale(const QLocale& user) const
{
    // Made anew from its name, the user's locale writes with the locale data alone, as
    // every other locale of the program does.
    const QString name = user.name();
    if (fromLocaleIdentifier(name) == *this)
        return QLocale(name);
    return locale();
}

QStringList systemPreferredLanguages()
{
    // $LANGUAGE is the user's ordered list on Linux; Qt folds it into uiLanguages().
    return QLocale::system().uiLanguages();
}

AppLanguage AppLanguage::current()
{
    // A function-local static is initialised once, thread-safely.
    static const AppLanguage language = [] {
        auto settings = AppSettings::openDatabase();
        return choose(settings->value(QStringLiteral("appLanguage")), systemPreferredLanguages());
    }();
    return language;
}
