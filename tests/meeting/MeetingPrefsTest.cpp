#include "meeting/library/MeetingPrefs.h"

#include "clipboard/QtPrinters.h"
#include "meeting/library/MeetingApp.h"
#include "meeting/library/SpeechLanguages.h"
#include "platform/RunningPrograms.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{

struct PrefsFixture {
    QTemporaryDir dir;
    QString file = dir.filePath(QStringLiteral("settings.conf"));
    QStringList running;

    std::unique_ptr<QSettings> database() const
    {
        return std::make_unique<QSettings>(file, QSettings::IniFormat);
    }
    std::unique_ptr<MeetingPrefs> prefs()
    {
        return std::make_unique<MeetingPrefs>(
            database(), QStringLiteral("fr-FR"), [this] { return running; });
    }
};

} // namespace

TEST(MeetingPrefs, DefaultsAreReadAndNeverWrittenAndChangesAreStoredAtOnce)
{
    PrefsFixture f;
    auto prefs = f.prefs();
    EXPECT_TRUE(prefs->useMic());
    EXPECT_TRUE(prefs->useSystem());
    EXPECT_EQ(prefs->meLang(), QStringLiteral("fr-FR"));
    EXPECT_EQ(prefs->themLang(), QStringLiteral("fr-FR"));
    EXPECT_EQ(prefs->sourceApp(), QString());
    EXPECT_FALSE(prefs->translateLive());
    EXPECT_TRUE(prefs->echoCancel());
    EXPECT_EQ(prefs->vocabulary(), QString());
    EXPECT_TRUE(f.database()->allKeys().isEmpty());

    prefs->setTranslateLive(true);
    prefs->setUseMic(false);
    prefs->setEchoCancel(false);
    prefs->setThemLang(QStringLiteral("ja-JP"));
    prefs->setVocabulary(QStringLiteral("Velmoratix, Lan"));
    EXPECT_EQ(f.database()->value("meeting.translate").toBool(), true);
    EXPECT_FALSE(f.database()->contains("meeting.translateLive"));

    // A later run reads what was stored and the defaults of the rest.
    auto again = std::make_unique<MeetingPrefs>(
        f.database(), QStringLiteral("de-DE"), [] { return QStringList(); });
    EXPECT_TRUE(again->translateLive());
    EXPECT_FALSE(again->useMic());
    EXPECT_TRUE(again->useSystem());
    EXPECT_FALSE(again->echoCancel());
    EXPECT_EQ(again->meLang(), QStringLiteral("de-DE"));
    EXPECT_EQ(again->themLang(), QStringLiteral("ja-JP"));
    EXPECT_EQ(again->vocabulary(), QStringLiteral("Velmoratix, Lan"));
}

TEST(MeetingPrefs, VocabularyTerms)
{
    const std::pair<const char*, QStringList> cases[] = {
        {"Lan,Velmoratix;\n  Minh Anh  \n\n,,", {"Lan", "Velmoratix", "Minh Anh"}},
        {"\ta , a ;b", {"a", "a", "b"}},
        // Only line feeds separate; a carriage return stays part of its term.
        {"one\r\ntwo", {"one\r", "two"}},
        {" , ;\n", {}},
        {"", {}},
    };
    PrefsFixture f;
    auto prefs = f.prefs();
    for (const auto& [text, terms] : cases) {
        prefs->setVocabulary(QString::fromUtf8(text));
        EXPECT_EQ(prefs->vocabularyList(), terms) << text;
    }
}

TEST(MeetingPrefs, SourceApplicationFollowsWhatRuns)
{
    struct Case {
        const char* chosen;
        QStringList running;
        const char* result;
        bool written; // false when the choice was kept untouched
    };
    const Case cases[] = {
        {"com.google.Chrome", {"bash", "chrome"}, "com.google.Chrome", false},
        {"com.google.Chrome", {"CiscoCollabHost", "slack"}, "Cisco-Systems.Spark", true},
        {"com.google.Chrome", {"slack"}, "", true},
        {"", {"teams-for-linux", "zoom"}, "us.zoom.xos", true},
        {"", {"firefox-esr"}, "", true},
        // Chosen on another system, never running here.
        {"com.apple.FaceTime", {"ZOOM"}, "us.zoom.xos", true},
        {"org.mozilla.firefox", {"Firefox-esr"}, "org.mozilla.firefox", false},
    };
    for (const Case& c : cases) {
        PrefsFixture f;
        f.running = c.running;
        auto prefs = f.prefs();
        prefs->setSourceApp(QString::fromUtf8(c.chosen));
        f.database()->remove("meeting.sourceApp");
        prefs->refreshSourceApp();
        EXPECT_EQ(prefs->sourceApp(), QString::fromUtf8(c.result)) << c.chosen;
        // A new choice is stored even when it equals the old one.
        EXPECT_EQ(f.database()->contains("meeting.sourceApp"), c.written) << c.chosen;
        if (c.written) {
            EXPECT_EQ(f.database()->value("meeting.sourceApp").toString(), prefs->sourceApp());
        }
    }
}

TEST(MeetingApps, OnlyLinuxNamesFindAnApplication)
{
    QStringList seen;
    for (const MeetingApp& app : MeetingApp::all()) {
        EXPECT_FALSE(seen.contains(app.id())) << app.id().toStdString();
        seen.append(app.id());
    }
    EXPECT_EQ(seen.size(), 18);
    // Applications without a Linux version match nothing, not even their own names.
    for (const char* mac : {"com.apple.Safari", "company.thebrowser.Browser", "com.apple.FaceTime",
             "com.vng.zalo", "net.whatsapp.WhatsApp", "com.facebook.archon"}) {
        const MeetingApp app = *MeetingApp::withId(QString::fromLatin1(mac));
        EXPECT_FALSE(app.isRunning(app.bundleIDs + QStringList{app.name, app.name.toLower()}))
            << mac;
    }

    // In list order, whatever the order of the processes.
    const QList<MeetingApp> running
        = MeetingApp::running({"Telegram", "skypeforlinux", "Discord", "google-chrome"});
    QStringList names;
    for (const MeetingApp& app : running)
        names.append(app.name);
    EXPECT_EQ(names, (QStringList{"Google Chrome", "Discord", "Skype", "Telegram"}));
    EXPECT_TRUE(MeetingApp::withId(QStringLiteral("com.microsoft.teams2"))->isDedicated());
    EXPECT_FALSE(MeetingApp::withId(QStringLiteral("com.google.Chrome"))->isDedicated());
    EXPECT_FALSE(MeetingApp::withId(QStringLiteral("com.microsoft.teams")));
}

namespace
{
// A process folder of a /proc-like tree: its exe link (when given) and its comm file.
void addProcess(
    const QTemporaryDir& proc, const char* pid, const QString& exe, const QByteArray& comm)
{
    QDir(proc.path()).mkpath(QString::fromLatin1(pid));
    const QString folder = proc.filePath(QString::fromLatin1(pid));
    if (!exe.isEmpty())
        QFile::link(exe, folder + QStringLiteral("/exe"));
    QFile file(folder + QStringLiteral("/comm"));
    file.open(QIODevice::WriteOnly);
    file.write(comm);
}
} // namespace

TEST(RunningPrograms, ExecutableAndCommandNames)
{
    QTemporaryDir proc;
    addProcess(proc, "100", QStringLiteral("/usr/bin/telegram-desktop"), "telegram-deskto\n");
    addProcess(proc, "200", QStringLiteral("/opt/zoom/zoom (deleted)"), "zoom\n");
    addProcess(proc, "300", QString(), "kworker/0:1\n");
    addProcess(proc, "self", QStringLiteral("/usr/bin/evil"), "evil\n");
    QStringList names = runningProgramNames(proc.path());
    names.sort();
    EXPECT_EQ(names, (QStringList{"kworker/0:1", "telegram-deskto", "telegram-desktop", "zoom"}));

    // This very process, on the real system.
    // Its command name is the executable's name cut to 15 bytes.
    const QString executable = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    ASSERT_GT(executable.size(), 15) << qPrintable(executable);
    const QStringList live = runningProgramNames();
    EXPECT_TRUE(live.contains(executable)) << qPrintable(live.join(u' '));
    EXPECT_TRUE(live.contains(executable.left(15))) << qPrintable(live.join(u' '));
}

// Launched in another order, Teams under both of its programs: the table's order, each
// application once.
TEST(MeetingApps, RunningOnesFromTheProcessTable)
{
    QTemporaryDir proc;
    addProcess(proc, "10", QStringLiteral("/usr/bin/firefox-esr"), "firefox-esr\n");
    addProcess(proc, "20", QString(), "teams-for-linux\n");
    addProcess(proc, "21", QStringLiteral("/opt/teams/teams"), "teams\n");
    addProcess(proc, "30", QStringLiteral("/opt/zoom/zoom"), "zoom\n");
    addProcess(proc, "40", QStringLiteral("/usr/bin/bash"), "bash\n");
    QStringList names;
    for (const MeetingApp& app : runningMeetingApps(proc.path()))
        names.append(app.name);
    EXPECT_EQ(names, (QStringList{"Zoom", "Microsoft Teams", "Firefox"}));

    QTemporaryDir empty;
    EXPECT_TRUE(runningMeetingApps(empty.path()).isEmpty());
}

TEST(SpeechLanguages, DefaultFromThePreferredLanguages)
{
    struct Case {
        QStringList preferred;
        AppLanguage interface;
        const char* result;
    };
    const Case cases[] = {
        {{"en-SG"}, AppLanguage::en, "en-US"},
        {{"en-GB", "en"}, AppLanguage::en, "en-GB"},
        {{"fr-CA", "de-DE"}, AppLanguage::en, "fr-FR"},
        {{"zh-Hant-TW"}, AppLanguage::en, "zh-TW"},
        {{"yue-Hant-HK"}, AppLanguage::en, "yue-CN"},
        {{"en-US", "vi-VN"}, AppLanguage::en, "vi-VN"},
        // None of them is ours: the interface's language, English where it fell back.
        {{"sw-KE"}, AppLanguage::en, "en-US"},
        {{"sw-KE"}, AppLanguage::ja, "ja-JP"},
        {{"sw-KE", "pt_BR"}, AppLanguage::en, "pt-BR"},
        {{"de-DE"}, AppLanguage::vi, "vi-VN"},
        {{}, AppLanguage::en, "en-US"},
        {{"C", ""}, AppLanguage::en, "en-US"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(defaultSpeechLocale(c.preferred, c.interface), QString::fromLatin1(c.result))
            << c.preferred.join(u',').toStdString();
}

TEST(SpeechLanguages, LookUpByExactCode)
{
    EXPECT_EQ(speechLanguages().size(), 26);
    const Language cantonese = speechLanguage(QStringLiteral("yue-CN"));
    EXPECT_EQ(cantonese.name, QStringLiteral("粵語"));
    EXPECT_EQ(cantonese.flag, QStringLiteral("🇭🇰"));

    const Language swahili = speechLanguage(QStringLiteral("sw-KE"), QStringLiteral("en"));
    EXPECT_EQ(swahili.code, QStringLiteral("sw-KE"));
    EXPECT_EQ(swahili.name, QStringLiteral("Swahili (Kenya)"));
    EXPECT_EQ(swahili.flag, QStringLiteral("🌐"));
    // An underscore is another identifier, not the table's entry.
    const Language underscore = speechLanguage(QStringLiteral("en_US"), QStringLiteral("en"));
    EXPECT_EQ(underscore.flag, QStringLiteral("🌐"));
    EXPECT_EQ(underscore.code, QStringLiteral("en_US"));
    EXPECT_EQ(
        speechLanguage(QStringLiteral("!!"), QStringLiteral("en")).name, QStringLiteral("!!"));
}
