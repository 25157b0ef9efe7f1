#pragma once

#include "clipboard/Note.h"

#include <QDeadlineTimer>
#include <QList>
#include <QObject>
#include <QUuid>

class MainQueue;
class StoreFile;

// The user's notes, kept in notes.json and saved shortly after every change.
// Main thread only; only the file write runs in the background.
class NotesStore : public QObject
{
    Q_OBJECT

public:
    // Reads the list from `filePath`. A file that cannot be read, or that holds a note that
    // does not decode, is moved aside (notes.json.corrupt-<time>); the store then starts
    // with the notes that did decode. Saves wait on `queue`'s clock, the event loop's when
    // none is given.
    explicit NotesStore(
        const QString& filePath, MainQueue* queue = nullptr, QObject* parent = nullptr);
    // Writes a save still waiting.
    ~NotesStore() override;
    // The notes of the data folder, made by the services object.
    static NotesStore& shared();

    QString filePath() const;
    // Entries of the file that could not be read at load time; the file itself was set
    // aside, the others loaded.
    int unreadableOnLoad() const;
    // Where the loaded file was set aside when none of it could be read; empty otherwise.
    QString unreadableFileKeptAt() const;
    // The last write of the file failed and none has succeeded since.
    bool isSaveFailing() const;

    // In list order; new notes go to the front. Callers that change the list through
    // setNotes() call scheduleSave() afterwards.
    const QList<Note>& notes() const { return notes_; }
    void setNotes(const QList<Note>& notes);

    // Changes the body of the first note with that id and dates it now, only when the
    // body differs.
    void update(QUuid id, const QString& body);
    // Flips the pin of the first note with that id; its date stays.
    void togglePin(QUuid id);
    // Removes every note with that id and saves, also when there was none.
    void deleteNote(QUuid id);

    // Saves a snapshot of the list as it is now, 0.5 s later; a newer call replaces a
    // save still waiting.
    void scheduleSave();
    // Writes a save still waiting now and waits until the file is written, or `until` has
    // passed (false: the write is still under way).
    bool flush(QDeadlineTimer until = QDeadlineTimer(QDeadlineTimer::Forever));

signals:
    void notesChanged();
    // After each write of the file, on the main thread; `ok` is false when it failed.
    void saved(bool ok);
    // The first failed write after a good one, with why as a short phrase of the
    // interface language; the store keeps trying until a write succeeds.
    void saveFailed(const QString& why);

private:
    QList<Note> notes_;
    StoreFile* file_;
};
