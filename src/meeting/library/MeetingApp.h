#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

// A meeting or browser application whose audio can be recorded alone. Its id (the first
// bundle identifier) is what the settings store; the Linux names are what finds it running.
struct MeetingApp {
    QString name;
    QStringList bundleIDs;
    // Program names (the executable's file name, /proc's comm, PulseAudio's
    // application.process.binary), WM_CLASS names and Flatpak ids, matched in any case.
    // Empty for an application that has no Linux version: it never matches.
    QStringList linuxIDs;

    QString id() const { return bundleIDs.first(); }
    // Identity is the name and the bundle identifiers.
    bool operator==(const MeetingApp& other) const
    {
        return name == other.name && bundleIDs == other.bundleIDs;
    }

    // Whether one of the running programs' names is one of this application's.
    bool isRunning(const QStringList& runningNames) const;
    // Zoom, Teams, Webex and FaceTime, which exist only for meetings.
    bool isDedicated() const;

    // The known applications, in the order they are offered.
    static const QList<MeetingApp>& all();
    // The entry whose id that is.
    static std::optional<MeetingApp> withId(const QString& id);
    // The entries of all() that run, in list order.
    static QList<MeetingApp> running(const QStringList& runningNames);
};

// The known applications running now, found among the programs of `procRoot`, in the
// order of MeetingApp::all(), each once however many of its programs run.
QList<MeetingApp> runningMeetingApps(const QString& procRoot = QStringLiteral("/proc"));

// Bundle identifiers of the applications that exist only for meetings.
const QSet<QString>& dedicatedMeetingAppIDs();
