#pragma once

#include "core/DelayedWork.h"
#include "meeting/library/Meeting.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QThreadPool>
#include <QUuid>
#include <memory>
#include <optional>

// The library of recorded meetings: one folder per meeting under the root folder, named
// by its upper-case id and holding meeting.json and the channel audio, and the list of
// all meetings in memory, newest first after loading. Main thread only. Loading reads
// the files on a worker; saves are written in order by one serial writer, each file
// atomically, so no file work waits on the main thread. A meeting whose save did not reach
// the disk (a full disk, a folder that cannot be made) stays in the list and is written
// again every kRetryMs until a write succeeds, and once more when the store flushes (at
// quit): a stopped meeting is not lost because the disk had no room when it stopped.
class MeetingStore : public QObject
{
    Q_OBJECT

public:
    enum class Loading { now, inBackground };
    static constexpr int kRetryMs = 5000;

    // Loads every meeting under `rootDirectory`, at once or on a worker (loaded() then
    // follows). The retries of failed saves run on `queue`, or on the event loop's own
    // clock when none is given.
    explicit MeetingStore(const QString& rootDirectory, QObject* parent = nullptr,
        Loading loading = Loading::now, MainQueue* queue = nullptr);
    // Writes every save still waiting.
    ~MeetingStore() override;
    // The library of the data folder, made by the services object.
    static MeetingStore& shared();
    // "meetings" in the application's data folder.
    static QString defaultRootDirectory();

    // The root folder, created (private to the user) when missing.
    QString rootDirectory() const;
    // Where a meeting's files are, whether or not the folder exists: the folder it was
    // read from, else the one named by its id. Looking never creates anything.
    QString folderPath(const QUuid& id) const;
    // The meeting's folder, created (private to the user) when missing, for those who are
    // about to write into it.
    QString makeFolder(const QUuid& id) const;

    const QList<Meeting>& meetings() const { return meetings_; }
    std::optional<Meeting> meeting(const QUuid& id) const;
    bool isLoaded() const { return loaded_; }

    // What one reading of the library found.
    struct Library {
        QList<Meeting> meetings;
        // The folder each meeting was read from.
        QHash<QUuid, QString> folders;
        // Folders whose meeting.json could not be read at all, and how many turns of the
        // meetings listed were left out.
        QStringList unreadableFolders;
        int unreadableTurns = 0;
        QStringList turnProblemFolders;
        // Meetings whose folder still holds channel audio of an interrupted recording.
        QSet<QUuid> leftOverAudio;
        // Meetings listed without some of their turns.
        QSet<QUuid> partlyRead;
    };
    // Reads the library under `root` without changing a file; safe on any thread. A folder
    // without a readable document is counted and left as it is; a meeting whose turns
    // partly read keeps the turns that read; blank turns are dropped in memory only; a
    // second folder with an id already read is skipped.
    static Library read(const QString& root);
    // What the user is told about meetings and turns that could not be read; empty when
    // everything read.
    static QString unreadableMessage(const Library& library);

    // Reads the library again, at once.
    void load();
    // Replaces the meeting in place or puts it first and hands its document to the
    // writer. False when it cannot be written (a number that is not finite): the list has
    // the new value all the same and the old file stays. A failed write is logged.
    bool save(const Meeting& meeting);
    // Waits until every save handed to the writer is done, then writes once more each
    // meeting whose last save failed, and waits for that too; waits no longer than `until`
    // (false: a write is still under way).
    bool flush(QDeadlineTimer until = QDeadlineTimer(QDeadlineTimer::Forever));
    // The meeting's newest save, or the sound it recorded, has not reached the disk yet:
    // it waits for room.
    bool isUnsaved(const QUuid& id) const
    {
        return unsaved_.contains(id) || soundPending_.contains(id);
    }
    // The recorder still holds sound of the meeting that its files had no room for.
    void setSoundPending(const QUuid& id, bool pending);
    // Removes the meeting, and has the writer remove the folder it was read from once the
    // write under way is done; returns without waiting for either. Nothing happens for an
    // unknown id. Refused (false) for the meeting being recorded: its next save would
    // bring it back without its audio.
    bool deleteMeeting(const QUuid& id);

    // Has the writer remove the folder of a meeting that was never saved (a recording that
    // did not start), and what is in it; a meeting in the library keeps its folder.
    void discardFolder(const QUuid& id);

    // The meeting the recorder is recording now, if any: the recorder saves it, so nothing
    // else may delete it meanwhile.
    // From its start it keeps room in its folder, so that its record can be written at its
    // end even when the disk has filled meanwhile.
    void setLiveMeeting(const std::optional<QUuid>& id);

    // The room kept for a meeting's record: a file of its folder that a save of the
    // stopped meeting gives up when it finds no other room, and that what is left of it
    // goes on being kept for the saves after; it goes once the meeting is whole on the
    // disk, or at the next start.
    static constexpr qint64 kRoomBytes = 1 << 20;
    static QString roomFile(const QString& folder);
    const std::optional<QUuid>& liveMeeting() const { return live_; }

    // Folders of loaded meetings that held channel audio of an interrupted recording
    // (me.caf or them.caf) when the library was read, newest first, for the audio
    // finalisation; the meeting being recorded is left out. Touches no file.
    QStringList foldersWithLeftOverAudio(const std::optional<QUuid>& recording) const;

signals:
    void meetingsChanged();
    // A save of the meeting did not reach the disk (a full disk, a folder that cannot be
    // made); the list still holds it. On the GUI thread.
    void saveFailed(const QUuid& id);
    // The meeting's save now waits for the disk, or has reached it at last (isUnsaved()).
    void unsavedChanged(const QUuid& id);
    // After a load; `unreadable` is unreadableMessage() of what it found.
    void loaded(const QString& unreadable);

private:
    void apply(Library library);
    // Hands the meeting's document to the writer; false when its folder cannot be made.
    bool write(const Meeting& meeting);
    // On the GUI thread, after the writer's answer to save `number` of the meeting.
    void written(const QUuid& id, quint64 number, bool ok);
    void failed(const QUuid& id);
    // Writes again every meeting whose last save failed.
    void retryUnsaved();
    // Has the writer give the meeting's room back once what was handed to it before is
    // written, if the meeting is whole on the disk by then: not recording, no sound
    // waiting, its newest save written.
    void releaseRoomIfWhole(const QUuid& id);
    // Removes the folder on the writer, after the write under way.
    void removeLater(const QString& folder);

    QString root_;
    QList<Meeting> meetings_;
    QHash<QUuid, QString> folders_;
    QSet<QUuid> leftOverAudio_;
    // Meetings listed without some turns that have not been saved since: the writer sets
    // their document aside before it writes the first save.
    QSet<QUuid> partlyRead_;
    // Meetings saved while a background load was under way: the load does not undo them.
    QSet<QUuid> savedDuringLoad_;
    bool loaded_ = false;
    std::optional<QUuid> live_;
    std::unique_ptr<MainQueue> ownQueue_;
    DelayedWork retry_;
    // Meetings whose newest save failed, as the GUI thread has heard.
    QSet<QUuid> unsaved_;
    QSet<QUuid> soundPending_;
    // One writer, so saves of a meeting land in the order they were made; a save that a
    // newer one of the same meeting has overtaken in the queue is skipped.
    QThreadPool writer_;
    struct Queue;
    std::shared_ptr<Queue> queue_;
};
