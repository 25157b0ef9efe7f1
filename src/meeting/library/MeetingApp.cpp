#include "meeting/library/MeetingApp.h"

#include "platform/RunningPrograms.h"

namespace
{

QStringList ids(std::initializer_list<const char*> list)
{
    QStringList result;
    for (const char* id : list)
        result.append(QString::fromLatin1(id));
    return result;
}

} // namespace

const QList<MeetingApp>& MeetingApp::all()
{
    // Safari, Arc, FaceTime, Zalo, WhatsApp and Messenger have no Linux version: they keep
    // their place and id (a stored choice stays meaningful) but never match. Microsoft
    // retired Teams for Linux; its web wrapper teams-for-linux stands in for it.
    static const QList<MeetingApp> apps{
        {QStringLiteral("Zoom"), ids({"us.zoom.xos"}),
            ids({"zoom", "zoom.real", "ZoomLauncher", "us.zoom.Zoom"})},
        {QStringLiteral("Microsoft Teams"), ids({"com.microsoft.teams2", "com.microsoft.teams"}),
            ids({"teams", "teams-for-linux", "com.github.IsmaelMartinez.teams_for_linux"})},
        {QStringLiteral("Google Chrome"), ids({"com.google.Chrome"}),
            ids({"chrome", "google-chrome", "google-chrome-stable", "google-chrome-beta",
                "com.google.Chrome"})},
        {QStringLiteral("Safari"), ids({"com.apple.Safari", "com.apple.WebKit"}), {}},
        {QStringLiteral("Microsoft Edge"), ids({"com.microsoft.edgemac"}),
            ids({"msedge", "microsoft-edge", "microsoft-edge-stable", "com.microsoft.Edge"})},
        {QStringLiteral("Arc"), ids({"company.thebrowser.Browser"}), {}},
        {QStringLiteral("Firefox"), ids({"org.mozilla.firefox"}),
            ids({"firefox", "firefox-esr", "firefox-bin", "org.mozilla.firefox"})},
        {QStringLiteral("Brave"), ids({"com.brave.Browser"}),
            ids({"brave", "brave-browser", "brave-browser-stable", "com.brave.Browser"})},
        {QStringLiteral("Slack"), ids({"com.tinyspeck.slackmacgap"}),
            ids({"slack", "com.slack.Slack"})},
        {QStringLiteral("Discord"), ids({"com.hnc.Discord"}),
            ids({"discord", "com.discordapp.Discord"})},
        {QStringLiteral("Webex"), ids({"Cisco-Systems.Spark", "com.webex.meetingmanager"}),
            ids({"webex", "CiscoCollabHost"})},
        {QStringLiteral("FaceTime"), ids({"com.apple.FaceTime"}), {}},
        {QStringLiteral("Zalo"), ids({"com.vng.zalo"}), {}},
        {QStringLiteral("Skype"), ids({"com.skype.skype"}),
            ids({"skype", "skypeforlinux", "com.skype.Client"})},
        {QStringLiteral("Lark"), ids({"com.bytedance.lark", "com.electron.lark"}),
            ids({"lark", "bytedance-lark", "feishu", "bytedance-feishu"})},
        {QStringLiteral("WhatsApp"), ids({"net.whatsapp.WhatsApp"}), {}},
        {QStringLiteral("Telegram"), ids({"ru.keepcoder.Telegram"}),
            ids({"telegram", "telegram-desktop", "telegramdesktop", "org.telegram.desktop"})},
        {QStringLiteral("Messenger"), ids({"com.facebook.archon"}), {}},
    };
    return apps;
}

const QSet<QString>& dedicatedMeetingAppIDs()
{
    static const QSet<QString> set{QStringLiteral("us.zoom.xos"),
        QStringLiteral("com.microsoft.teams2"), QStringLiteral("Cisco-Systems.Spark"),
        QStringLiteral("com.apple.FaceTime")};
    return set;
}

bool MeetingApp::isRunning(const QStringList& runningNames) const
{
    for (const QString& name : runningNames) {
        if (linuxIDs.contains(name, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

bool MeetingApp::isDedicated() const
{
    for (const QString& id : bundleIDs) {
        if (dedicatedMeetingAppIDs().contains(id))
            return true;
    }
    return false;
}

std::optional<MeetingApp> MeetingApp::withId(const QString& id)
{
    for (const MeetingApp& app : all()) {
        if (app.id() == id)
            return app;
    }
    return std::nullopt;
}

QList<MeetingApp> MeetingApp::running(const QStringList& runningNames)
{
    QList<MeetingApp> list;
    for (const MeetingApp& app : all()) {
        if (app.isRunning(runningNames))
            list.append(app);
    }
    return list;
}

QList<MeetingApp> runningMeetingApps(const QString& procRoot)
{
    return MeetingApp::running(runningProgramNames(procRoot));
}
