#pragma once

#include "meeting/library/Meeting.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>
#include <optional>

// The library of recorded meetings: one folder per meeting under the root folder, named
// by its upper-case id and holding meeting.json and the channel audio, and the list of
// all meetings in memory, newest first after loading. Main thread only; the files are
// small and written synchronously, each atomically.
class MeetingStore : public QObject
{
    Q_OBJECT

public:
    // Loads every meeting under `rootDirectory` at once.
    explicit MeetingStore(const QString& rootDirectory, QObject* parent = nullptr);
    // The library of the data folder, made by the services object.
    static MeetingStore& shared();
    // "meetings" in the application's data folder.
    static QString defaultRootDirectory();

    // The root folder, created (private to the user) when missing.
    QString rootDirectory() const;
    // Where a meeting's files are, whether or not the folder exists: looking never
    // creates anything.
    QString folderPath(const QUuid& id) const;
    // The meeting's folder, created (private to the user) when missing, for those who are
    // about to write into it.
    QString makeFolder(const QUuid& id) const;

    const QList<Meeting>& meetings() const { return meetings_; }
    std::optional<Meeting> meeting(const QUuid& id) const;

    // Reads the library again from disk. A folder without a readable document is skipped
    // and left as it is; blank turns are dropped in memory only.
    void load();
    // Replaces the meeting in place or puts it first, then writes its document. False when
    // it could not be written (a number that is not finite, a write error): the list has
    // the new value all the same and the old file stays.
    bool save(const Meeting& meeting);
    // Removes the meeting and its folder; nothing happens for an unknown id. Refused
    // (false) for the meeting being recorded: its next save would bring it back without
    // its audio.
    bool deleteMeeting(const QUuid& id);

    // The meeting the recorder is recording now, if any: the recorder saves it, so nothing
    // else may delete it meanwhile.
    void setLiveMeeting(const std::optional<QUuid>& id) { live_ = id; }
    const std::optional<QUuid>& liveMeeting() const { return live_; }

    // Folders of loaded meetings that still hold channel audio of an interrupted
    // recording (me.caf or them.caf), for the audio finalisation; the meeting being
    // recorded is left out.
    QStringList foldersWithLeftOverAudio(const std::optional<QUuid>& recording) const;

signals:
    void meetingsChanged();

private:
    QString root_;
    QList<Meeting> meetings_;
    std::optional<QUuid> live_;
};
