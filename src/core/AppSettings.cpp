#include "core/AppSettings.h"

#include "core/AppLanguage.h"
#include "core/CaseMapping.h"
#include "core/KeyGlyphs.h"
#include "core/TextLookup.h"
#include "platform/ServiceSlot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <fcntl.h>
#include <limits>
#include <optional>
#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <unistd.h>

namespace
{

constexpr bool kSelectionTranslateEnabled = true;
constexpr bool kShiftTapTranslate = true;
constexpr int kHistoryLimit = 300;
constexpr bool kIgnoreConcealed = true;
constexpr bool kShowCopyToast = true;
constexpr bool kAutoSpeak = false;
constexpr bool kHoverToOpenNotch = true;
constexpr bool kOcrImages = true;
constexpr bool kOnboarded = false;

QString vietnameseNameOf(const QString& code)
{
    // ICU knows language names in Vietnamese; Qt only knows each language's own name.
    const QByteArray id = code.toUtf8();
    icu::Locale locale(id.constData());
    icu::UnicodeString name;
    locale.getDisplayName(icu::Locale("vi"), name);
    std::string utf8;
    name.toUTF8String(utf8);
    const QString result = QString::fromStdString(utf8);
    // ICU echoes the identifier back when it has no name for it.
    if (result.isEmpty() || result.compare(code, Qt::CaseInsensitive) == 0
        || result.compare(QString(code).replace(u'-', u'_'), Qt::CaseInsensitive) == 0)
        return {};
    return result;
}

// A hand-edited or damaged file can hold anything here; only a whole number of at least
// one is a limit the user can have chosen.
std::optional<int> usableHistoryLimit(const QVariant& stored)
{
    if (!stored.isValid())
        return std::nullopt;
    bool ok = false;
    const qlonglong value = stored.toString().trimmed().toLongLong(&ok);
    if (!ok || value < 1 || value > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(value);
}

} // namespace

// ---- TriggerMode ----

const QList<TriggerMode>& TriggerModes::allCases()
{
    static const QList<TriggerMode> cases
        = {TriggerMode::icon, TriggerMode::instant, TriggerMode::hotkey};
    return cases;
}

QString TriggerModes::rawValue(TriggerMode mode)
{
    switch (mode) {
    case TriggerMode::icon:
        return QStringLiteral("icon");
    case TriggerMode::instant:
        return QStringLiteral("instant");
    case TriggerMode::hotkey:
        return QStringLiteral("hotkey");
    }
    return {};
}

std::optional<TriggerMode> TriggerModes::fromRawValue(const QString& raw)
{
    for (TriggerMode m : allCases()) {
        if (rawValue(m) == raw)
            return m;
    }
    return std::nullopt;
}

QString TriggerModes::title(TriggerMode mode)
{
    switch (mode) {
    case TriggerMode::icon:
        return L("Hiện nút dịch cạnh vùng bôi đen");
    case TriggerMode::instant:
        return L("Dịch ngay khi bôi đen");
    case TriggerMode::hotkey:
        return displayText(L("Chỉ dịch khi bấm Shift hoặc ⌥D"));
    }
    return {};
}

// ---- Language ----

const QList<Language>& Language::all()
{
    static const QList<Language> list = {
        {"vi", "Tiếng Việt", "🇻🇳"},
        {"en", "English", "🇬🇧"},
        {"ja", "日本語", "🇯🇵"},
        {"ko", "한국어", "🇰🇷"},
        {"zh-CN", "中文 (简体)", "🇨🇳"},
        {"zh-TW", "中文 (繁體)", "🇹🇼"},
        {"fr", "Français", "🇫🇷"},
        {"de", "Deutsch", "🇩🇪"},
        {"es", "Español", "🇪🇸"},
        {"ru", "Русский", "🇷🇺"},
        {"th", "ไทย", "🇹🇭"},
        {"id", "Bahasa Indonesia", "🇮🇩"},
        {"pt", "Português", "🇵🇹"},
        {"it", "Italiano", "🇮🇹"},
        {"nl", "Nederlands", "🇳🇱"},
        {"pl", "Polski", "🇵🇱"},
        {"tr", "Türkçe", "🇹🇷"},
        {"uk", "Українська", "🇺🇦"},
        {"sv", "Svenska", "🇸🇪"},
        {"ms", "Bahasa Melayu", "🇲🇾"},
        {"hi", "हिन्दी", "🇮🇳"},
        {"ar", "العربية", "🇸🇦"},
    };
    return list;
}

QString Language::nameFor(const QString& code)
{
    const QString lower = code.toLower();
    for (const Language& l : all()) {
        if (l.code.toLower() == lower)
            return l.name;
    }
    for (const Language& l : all()) {
        if (lower.startsWith(l.code.toLower()))
            return l.name;
    }
    const QString vietnamese = vietnameseNameOf(code);
    if (!vietnamese.isEmpty())
        return capitalizedWords(vietnamese);
    return code.toUpper();
}

QString Language::flagFor(const QString& code)
{
    const QString lower = code.toLower();
    for (const Language& l : all()) {
        if (l.code.toLower() == lower)
            return l.flag;
    }
    const QString firstTwo = lower.left(2);
    for (const Language& l : all()) {
        if (l.code.toLower() == firstTwo)
            return l.flag;
    }
    return QStringLiteral("🌐");
}

QString defaultTargetLanguage(const QStringList& preferredLanguages)
{
    for (const QString& identifier : preferredLanguages) {
        const auto parts = parseLocaleIdentifier(identifier);
        if (!parts)
            continue;
        if (parts->language == u"en")
            continue;
        if (parts->language == u"zh") {
            if (parts->script == u"Hant")
                return QStringLiteral("zh-TW");
            const QString& r = parts->region;
            return (r == u"TW" || r == u"HK" || r == u"MO") ? QStringLiteral("zh-TW")
                                                            : QStringLiteral("zh-CN");
        }
        for (const Language& l : Language::all()) {
            if (l.code == parts->language)
                return l.code;
        }
    }
    return QStringLiteral("vi");
}

// ---- AppSettings ----

std::unique_ptr<QSettings> AppSettings::openDatabase()
{
    auto settings = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
        QStringLiteral("Velmoratix"), QStringLiteral("Velmoratix"));
    // The file holds the model endpoint and the user's habits: it and its folder are the
    // user's alone. A file made here first keeps its mode through every later save, which
    // replaces it with a file of the same permissions.
    const QString path = settings->fileName();
    const QString folder = QFileInfo(path).path();
    QDir().mkpath(folder);
    QFile::setPermissions(
        folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const int fd = ::open(QFile::encodeName(path).constData(),
        O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0)
        ::close(fd);
    else if (const QFileInfo made(path); made.isFile() && !made.isSymLink())
        // Only a regular file: a folder in its place would lose its search bit, and a link
        // would pass the mode to whatever it points at.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return settings;
}

QString AppSettings::appSupportDirectory()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/Velmoratix");
    QDir().mkpath(dir);
    // Clips, notes and meetings are private: the folder is the user's alone.
    QFile::setPermissions(
        dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return dir;
}

AppSettings& AppSettings::shared()
{
    return ServiceSlot<AppSettings>::get("AppSettings");
}

AppSettings::AppSettings(
    std::unique_ptr<QSettings> database, const QStringList& preferredLanguages, QObject* parent)
    : QObject(parent)
    , d_(std::move(database))
{
    selectionTranslateEnabled_ = readBool("selectionTranslateEnabled", kSelectionTranslateEnabled);
    shiftTapTranslate_ = readBool("shiftTapTranslate", kShiftTapTranslate);

    const QVariant target = d_->value("targetLang");
    targetLang_ = target.typeId() == QMetaType::QString ? target.toString()
                                                        : defaultTargetLanguage(preferredLanguages);
    const QVariant secondary = d_->value("secondaryLang");
    secondaryLang_
        = secondary.typeId() == QMetaType::QString ? secondary.toString() : QStringLiteral("en");
    triggerMode_ = TriggerModes::fromRawValue(d_->value("triggerMode").toString())
                       .value_or(TriggerMode::icon);

    const QVariant limit = d_->value("historyLimit");
    const std::optional<int> storedLimit = usableHistoryLimit(limit);
    historyLimit_ = storedLimit.value_or(kHistoryLimit);
    historyLimitGuessed_ = limit.isValid() && !storedLimit;

    ignoreConcealed_ = readBool("ignoreConcealed", kIgnoreConcealed);
    showCopyToast_ = readBool("showCopyToast", kShowCopyToast);
    autoSpeak_ = readBool("autoSpeak", kAutoSpeak);
    hoverToOpenNotch_ = readBool("hoverToOpenNotch", kHoverToOpenNotch);
    ocrImages_ = readBool("ocrImages", kOcrImages);

    excludedBundleIDs_ = textList(d_->value("excludedBundleIDs"));

    onboarded_ = readBool("onboarded", kOnboarded);
}

QStringList AppSettings::textList(const QVariant& stored)
{
    if (stored.typeId() == QMetaType::QStringList)
        return stored.toStringList();
    // INI keeps a one-element list as plain text and an empty list as an empty text. A
    // number or a truth value written there is what INI makes of those types instead: no
    // list of text.
    if (stored.typeId() != QMetaType::QString)
        return {};
    const QString text = stored.toString();
    const QString word = text.trimmed().toLower();
    bool number = false;
    word.toDouble(&number);
    if (text.isEmpty() || number || word == QLatin1String("true") || word == QLatin1String("false"))
        return {};
    return {text};
}

bool AppSettings::readBool(const char* key, bool fallback) const
{
    const QVariant v = d_->value(key);
    return v.isValid() ? v.toBool() : fallback;
}

namespace
{

// A default that is the same in every session: a value equal to it is left out of the file.
std::optional<QVariant> fixedDefault(const auto& value)
{
    return QVariant::fromValue(value);
}
// A default the session gives (its languages): what the user sets is written whatever it is,
// so it holds when the session's default changes.
constexpr std::nullopt_t kDefaultFromSession = std::nullopt;

} // namespace

void AppSettings::write(
    const char* key, const QVariant& value, const std::optional<QVariant>& fixed)
{
    if (fixed && value == *fixed)
        d_->remove(key);
    else
        d_->setValue(key, value);
    d_->sync();
    emit changed();
}

// `byDefault` is the setting's fixedDefault(…), or kDefaultFromSession.
#define VX_SETTER(Setter, field, Type, key, byDefault)                                             \
    void AppSettings::Setter(Type v)                                                               \
    {                                                                                              \
        field##_ = v;                                                                              \
        emit field##Changed(field##_);                                                             \
        write(key, QVariant::fromValue(field##_), byDefault);                                      \
    }

VX_SETTER(setSelectionTranslateEnabled, selectionTranslateEnabled, bool,
    "selectionTranslateEnabled", fixedDefault(kSelectionTranslateEnabled))
VX_SETTER(setShiftTapTranslate, shiftTapTranslate, bool, "shiftTapTranslate",
    fixedDefault(kShiftTapTranslate))
VX_SETTER(setTargetLang, targetLang, const QString&, "targetLang", kDefaultFromSession)
VX_SETTER(setSecondaryLang, secondaryLang, const QString&, "secondaryLang",
    fixedDefault(QStringLiteral("en")))
VX_SETTER(
    setIgnoreConcealed, ignoreConcealed, bool, "ignoreConcealed", fixedDefault(kIgnoreConcealed))
VX_SETTER(setShowCopyToast, showCopyToast, bool, "showCopyToast", fixedDefault(kShowCopyToast))
VX_SETTER(setAutoSpeak, autoSpeak, bool, "autoSpeak", fixedDefault(kAutoSpeak))
VX_SETTER(setHoverToOpenNotch, hoverToOpenNotch, bool, "hoverToOpenNotch",
    fixedDefault(kHoverToOpenNotch))
VX_SETTER(setOcrImages, ocrImages, bool, "ocrImages", fixedDefault(kOcrImages))
VX_SETTER(setExcludedBundleIDs, excludedBundleIDs, const QStringList&, "excludedBundleIDs",
    fixedDefault(QStringList()))
VX_SETTER(setOnboarded, onboarded, bool, "onboarded", fixedDefault(kOnboarded))

#undef VX_SETTER

void AppSettings::setHistoryLimit(int v)
{
    historyLimit_ = v;
    historyLimitGuessed_ = false;
    emit historyLimitChanged(v);
    write("historyLimit", v, fixedDefault(kHistoryLimit));
}

void AppSettings::setTriggerMode(TriggerMode v)
{
    triggerMode_ = v;
    emit triggerModeChanged(v);
    write("triggerMode", TriggerModes::rawValue(v),
        fixedDefault(TriggerModes::rawValue(TriggerMode::icon)));
}
