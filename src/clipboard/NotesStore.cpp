#include "clipboard/NotesStore.h"

#include "core/StoreFile.h"
#include "platform/ServiceSlot.h"

namespace
{
constexpr int kSaveDelayMs = 500;
}

NotesStore::NotesStore(const QString& filePath, MainQueue* queue, QObject* parent)
    : QObject(parent)
    , file_(new StoreFile(filePath, kSaveDelayMs, StoreFile::snapshotOf(notes_), queue, this))
{
    connect(file_, &StoreFile::written, this, &NotesStore::saved);
    connect(file_, &StoreFile::saveFailed, this, &NotesStore::saveFailed);
    notes_ = file_->loadList<Note>();
}

NotesStore::~NotesStore()
{
    file_->flush();
}

NotesStore& NotesStore::shared()
{
    return ServiceSlot<NotesStore>::get("NotesStore");
}

QString NotesStore::filePath() const
{
    return file_->path();
}

int NotesStore::unreadableOnLoad() const
{
    return file_->unreadableEntries();
}

bool NotesStore::isSaveFailing() const
{
    return file_->isFailing();
}

QString NotesStore::unreadableFileKeptAt() const
{
    return file_->wholeFileKeptAt();
}

void NotesStore::setNotes(const QList<Note>& notes)
{
    notes_ = notes;
    emit notesChanged();
}

void NotesStore::update(QUuid id, const QString& body)
{
    for (Note& note : notes_) {
        if (note.id != id)
            continue;
        // The editor calls this on every keystroke: only a real edit moves the note's time.
        if (note.body == body)
            return;
        note.body = body;
        note.updated = QDateTime::currentDateTimeUtc();
        emit notesChanged();
        scheduleSave();
        return;
    }
}

void NotesStore::togglePin(QUuid id)
{
    for (Note& note : notes_) {
        if (note.id == id) {
            note.pinned = !note.pinned;
            emit notesChanged();
            scheduleSave();
            return;
        }
    }
}

void NotesStore::deleteNote(QUuid id)
{
    if (notes_.removeIf([&id](const Note& note) { return note.id == id; }) > 0)
        emit notesChanged();
    scheduleSave();
}

void NotesStore::scheduleSave()
{
    file_->schedule();
}

bool NotesStore::flush(QDeadlineTimer until)
{
    return file_->flush(until);
}
