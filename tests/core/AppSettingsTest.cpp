#include "core/AppSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace
{

struct SettingsFile {
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("Velmoratix.conf")); }
    std::unique_ptr<QSettings> open() const
    {
        return std::make_unique<QSettings>(path(), QSettings::IniFormat);
    }
    QStringList storedKeys() const { return QSettings(path(), QSettings::IniFormat).allKeys(); }
};

} // namespace

TEST(AppSettings, FreshStoreReadsDefaultsAndWritesNothing)
{
    SettingsFile file;
    AppSettings s(file.open(), {QStringLiteral("en-US")});

    EXPECT_TRUE(s.selectionTranslateEnabled());
    EXPECT_TRUE(s.shiftTapTranslate());
    EXPECT_EQ(s.targetLang(), "vi");
    EXPECT_EQ(s.secondaryLang(), "en");
    EXPECT_EQ(s.triggerMode(), TriggerMode::icon);
    EXPECT_EQ(s.historyLimit(), 300);
    EXPECT_TRUE(s.ignoreConcealed());
    EXPECT_TRUE(s.showCopyToast());
    EXPECT_FALSE(s.autoSpeak());
    EXPECT_TRUE(s.hoverToOpenNotch());
    EXPECT_TRUE(s.ocrImages());
    EXPECT_TRUE(s.excludedBundleIDs().isEmpty());
    EXPECT_FALSE(s.onboarded());

    s.database().sync();
    EXPECT_FALSE(QFileInfo::exists(file.path()));
}

TEST(AppSettings, EachSetterWritesOnlyItsOwnKeyAndSurvivesReload)
{
    SettingsFile file;
    {
        AppSettings s(file.open(), {});
        QSignalSpy limitSpy(&s, &AppSettings::historyLimitChanged);
        QSignalSpy anySpy(&s, &AppSettings::changed);

        s.setHistoryLimit(-5);
        EXPECT_EQ(file.storedKeys(), QStringList{"historyLimit"});
        ASSERT_EQ(limitSpy.count(), 1);
        EXPECT_EQ(limitSpy.at(0).at(0).toInt(), -5);
        EXPECT_EQ(anySpy.count(), 1);

        s.setTriggerMode(TriggerMode::hotkey);
        s.setExcludedBundleIDs({QStringLiteral("KeePassXC")});
        s.setOnboarded(true);
        QStringList keys = file.storedKeys();
        keys.sort();
        EXPECT_EQ(
            keys, (QStringList{"excludedBundleIDs", "historyLimit", "onboarded", "triggerMode"}));
    }
    AppSettings reloaded(file.open(), {});
    // Stored as given, but no usable limit when read back.
    EXPECT_EQ(reloaded.historyLimit(), 300);
    EXPECT_EQ(reloaded.triggerMode(), TriggerMode::hotkey);
    EXPECT_EQ(reloaded.excludedBundleIDs(), QStringList{"KeePassXC"});
    EXPECT_TRUE(reloaded.onboarded());
}

TEST(AppSettings, ListsOfAnyLengthRoundTrip)
{
    for (const QStringList& list :
        {QStringList{}, QStringList{"a"}, QStringList{"org.keepassxc.KeePassXC", "Bitwarden"}}) {
        SettingsFile file;
        AppSettings(file.open(), {}).setExcludedBundleIDs(list);
        EXPECT_EQ(AppSettings(file.open(), {}).excludedBundleIDs(), list);
    }
}

TEST(AppSettings, ExcludedAppsThatAreNoListOfTextReadAsNone)
{
    // Written into the file by hand: INI gives plain text for all of them.
    const struct {
        const char* line;
        QStringList expected;
    } cases[] = {
        {"excludedBundleIDs=5", {}},
        {"excludedBundleIDs=-2.5", {}},
        {"excludedBundleIDs=true", {}},
        {"excludedBundleIDs=@Rect(0 0 1 1)", {}},
        {"excludedBundleIDs=", {}},
        {"excludedBundleIDs=org.keepassxc.KeePassXC", {"org.keepassxc.KeePassXC"}},
        {"excludedBundleIDs=7zip", {"7zip"}},
        {"excludedBundleIDs=Bitwarden, 5", {"Bitwarden", "5"}},
    };
    for (const auto& c : cases) {
        SettingsFile file;
        QFile ini(file.path());
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Text));
        ini.write("[General]\n" + QByteArray(c.line) + "\n");
        ini.close();
        EXPECT_EQ(AppSettings(file.open(), {}).excludedBundleIDs(), c.expected) << c.line;
    }
}

TEST(AppSettings, StoredValuesOfTheWrongShapeFallBack)
{
    struct Case {
        const char* triggerMode;
        TriggerMode expected;
    };
    for (const Case& c : {Case{"instant", TriggerMode::instant},
             Case{"hotkey", TriggerMode::hotkey}, Case{"Icon", TriggerMode::icon},
             Case{"INSTANT", TriggerMode::icon}, Case{"banana", TriggerMode::icon}}) {
        SettingsFile file;
        file.open()->setValue("triggerMode", c.triggerMode);
        EXPECT_EQ(AppSettings(file.open(), {}).triggerMode(), c.expected) << c.triggerMode;
    }

    SettingsFile file;
    {
        auto d = file.open();
        d->setValue("historyLimit", "lots");
        d->setValue("autoSpeak", "yes please");
    }
    AppSettings s(file.open(), {QStringLiteral("fr-FR")});
    EXPECT_EQ(s.historyLimit(), 300);
    EXPECT_TRUE(s.historyLimitGuessed());
    EXPECT_TRUE(s.autoSpeak());
    EXPECT_EQ(s.targetLang(), "fr"); // not stored: derived from the preferred languages
}

TEST(AppSettings, HistoryLimitReadsOnlyWholePositiveNumbers)
{
    struct Case {
        QVariant stored;
        int expected;
        bool guessed;
    };
    const Case cases[] = {{QVariant(), 300, false}, {1200, 1200, false}, {1, 1, false},
        {1000000, 1000000, false}, {QStringLiteral(" 450 "), 450, false}, {0, 300, true},
        {-5, 300, true}, {QStringLiteral("abc"), 300, true}, {QStringLiteral("12.5"), 300, true},
        {QStringLiteral("99999999999"), 300, true}, {QByteArray("\x01\xfe", 2), 300, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.toString().toStdString());
        SettingsFile file;
        if (c.stored.isValid())
            file.open()->setValue("historyLimit", c.stored);
        AppSettings s(file.open(), {});
        EXPECT_EQ(s.historyLimit(), c.expected);
        EXPECT_EQ(s.historyLimitGuessed(), c.guessed);
        if (c.guessed) {
            s.setHistoryLimit(100);
            EXPECT_FALSE(s.historyLimitGuessed());
        }
    }
}

TEST(AppSettings, DefaultTargetLanguageFromPreferredLanguages)
{
    struct Case {
        QStringList preferred;
        const char* expected;
    };
    const Case cases[] = {
        {{"en-US", "fr-FR"}, "fr"},
        {{"en"}, "vi"},
        {{"zh-Hant-HK"}, "zh-TW"},
        {{"zh-Hans-HK"}, "zh-TW"},
        {{"zh-Hans-CN"}, "zh-CN"},
        {{"sv-SE"}, "sv"},
        {{"zh"}, "zh-CN"},
        {{"xx", "de_DE"}, "de"},
        {{}, "vi"},
        {{"pt-BR"}, "pt"},
        {{"uk-UA"}, "uk"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(defaultTargetLanguage(c.preferred), c.expected)
            << c.preferred.join(',').toStdString();
}

TEST(Language, NamesAndFlags)
{
    EXPECT_EQ(Language::all().size(), 22);
    EXPECT_EQ(Language::nameFor("EN"), "English");
    EXPECT_EQ(Language::nameFor("zh-tw"), "中文 (繁體)");
    EXPECT_EQ(Language::nameFor("pt-BR"), "Português");
    EXPECT_EQ(Language::nameFor("fi"), "Tiếng Phần Lan"); // ICU's Vietnamese name, capitalised
    EXPECT_EQ(Language::nameFor("qqq"), "QQQ");

    EXPECT_EQ(Language::flagFor("pt-BR"), "🇵🇹");
    EXPECT_EQ(Language::flagFor("en-US"), "🇬🇧");
    EXPECT_EQ(Language::flagFor("zh-HK"), "🌐");
    EXPECT_EQ(Language::flagFor(""), "🌐");
}

TEST(AppSettings, SupportFolderIsPrivate)
{
    const QString dir = AppSettings::appSupportDirectory();
    EXPECT_TRUE(dir.endsWith("/Velmoratix"));
    EXPECT_TRUE(dir.startsWith(qEnvironmentVariable("XDG_DATA_HOME")));
    struct stat st {
    };
    ASSERT_EQ(::stat(QFile::encodeName(dir).constData(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0700u);
}

// The settings file holds the model endpoint: whether it is new or an older version left
// it readable to others, it and its folder end up the user's alone, also after saves.
TEST(AppSettings, TheSettingsFileAndItsFolderArePrivate)
{
    const mode_t oldMask = ::umask(022);
    for (const bool leftLoose : {false, true}) {
        SCOPED_TRACE(leftLoose ? "older loose file" : "no file yet");
        const QString path = AppSettings::openDatabase()->fileName();
        const QString folder = QFileInfo(path).path();
        QDir(folder).removeRecursively();
        if (leftLoose) {
            QDir().mkpath(folder);
            ::chmod(QFile::encodeName(folder).constData(), 0755);
            QFile loose(path);
            ASSERT_TRUE(loose.open(QIODevice::WriteOnly));
            loose.write("[General]\nllmEndpoint=http://127.0.0.1:8080/v1\n");
            loose.close();
            ::chmod(QFile::encodeName(path).constData(), 0644);
        }
        {
            auto settings = AppSettings::openDatabase();
            settings->setValue(QStringLiteral("llmEndpoint"), QStringLiteral("http://model/v1"));
            settings->sync();
            ASSERT_EQ(settings->status(), QSettings::NoError);
        }
        struct stat file {
        }, dir{};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &file), 0);
        ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &dir), 0);
        EXPECT_EQ(file.st_mode & 0777, 0600u);
        EXPECT_EQ(dir.st_mode & 0777, 0700u);
    }
    // A folder where the file belongs is left as it is: made private like a file, it
    // would lose its search bit.
    const QString path = AppSettings::openDatabase()->fileName();
    QFile::remove(path);
    ASSERT_TRUE(QDir().mkdir(path));
    AppSettings::openDatabase();
    struct stat folder {
    };
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0755u);
    QDir().rmdir(path);
    ::umask(oldMask);
}

// A setting changed and changed back to a fixed default leaves nothing in the file: such
// defaults are never written, so the program's own default applies to it again.
TEST(AppSettings, SettingBackToTheDefaultRemovesTheKey)
{
    SettingsFile file;
    AppSettings s(file.open(), {QStringLiteral("de-DE")});
    s.setSelectionTranslateEnabled(false);
    s.setHistoryLimit(50);
    s.setTriggerMode(TriggerMode::hotkey);
    s.setTargetLang(QStringLiteral("fr"));
    s.setExcludedBundleIDs({QStringLiteral("KeePassXC")});
    QStringList keys = file.storedKeys();
    keys.sort();
    EXPECT_EQ(keys,
        (QStringList{"excludedBundleIDs", "historyLimit", "selectionTranslateEnabled", "targetLang",
            "triggerMode"}));

    QSignalSpy enabledSpy(&s, &AppSettings::selectionTranslateEnabledChanged);
    s.setSelectionTranslateEnabled(true);
    s.setHistoryLimit(300);
    s.setTriggerMode(TriggerMode::icon);
    s.setTargetLang(defaultTargetLanguage({QStringLiteral("de-DE")}));
    s.setExcludedBundleIDs({});
    // The target language's default comes from the session's languages: the one chosen is kept.
    EXPECT_EQ(file.storedKeys(), QStringList{"targetLang"});
    EXPECT_EQ(enabledSpy.count(), 1);
    EXPECT_TRUE(s.selectionTranslateEnabled());
    AppSettings reloaded(file.open(), {QStringLiteral("de-DE")});
    EXPECT_TRUE(reloaded.selectionTranslateEnabled());
    EXPECT_EQ(reloaded.historyLimit(), 300);
    EXPECT_EQ(reloaded.targetLang(), defaultTargetLanguage({QStringLiteral("de-DE")}));
}

// A target language the user picked stays picked when the session's languages change later,
// also when the pick was the one the session's languages gave at the time.
TEST(AppSettings, AChosenTargetLanguageOutlivesAChangeOfTheSessionsLanguages)
{
    SettingsFile file;
    {
        AppSettings s(file.open(), {QStringLiteral("de-DE")});
        s.setTargetLang(QStringLiteral("fr"));
        s.setTargetLang(QStringLiteral("de"));
        EXPECT_EQ(s.targetLang(), "de");
    }
    AppSettings later(file.open(), {QStringLiteral("fr-FR")});
    EXPECT_EQ(later.targetLang(), "de");
}
