#include "meeting/library/MeetingStore.h"

#include "core/AppSettings.h"
#include "core/AtomicFile.h"
#include "core/BackgroundJob.h"
#include "core/DebugLog.h"
#include "core/JsonFields.h"
#include "core/MainQueue.h"
#include "core/StoreFile.h"
#include "core/TextLookup.h"
#include "platform/ServiceSlot.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

namespace
{

const QString kDocument = QStringLiteral("meeting.json");

// Meetings hold what people said: the folders are the user's alone, also one that an
// older version or the user made with looser rights.
void makePrivateFolder(const QString& path)
{
    QDir().mkpath(path);
    QFile::setPermissions(
        path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

bool isBlank(const QString& text)
{
    return text.trimmed().isEmpty();
}

// Whether the folder still holds a channel's raw audio (me.caf, them.caf), which only a
// recording that was cut short leaves behind.
bool holdsRawChannelAudio(const QString& folder)
{
    for (MeetingChannel channel : MeetingChannels::allCases()) {
        if (QFile::exists(
                folder + u'/' + MeetingChannels::rawValue(channel) + QStringLiteral(".caf")))
            return true;
    }
    return false;
}

// Keeps `bytes` of the disk in the folder's room file, or as much of it as there is; none
// below a small part of it.
void keepRoom(const QString& folder, qint64 bytes)
{
    const QString path = MeetingStore::roomFile(folder);
    for (qint64 size = bytes; size >= MeetingStore::kRoomBytes / 16; size /= 2) {
        const int fd = ::open(
            QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0)
            return;
        const bool kept = ::posix_fallocate(fd, 0, off_t(size)) == 0;
        ::close(fd);
        if (kept)
            return;
    }
    QFile::remove(path);
}

// Gives the folder's room back to the disk; its size.
qint64 takeRoom(const QString& folder)
{
    const QString path = MeetingStore::roomFile(folder);
    const qint64 size = QFileInfo(path).size();
    return QFile::remove(path) ? size : 0;
}

} // namespace

QString MeetingStore::roomFile(const QString& folder)
{
    return folder + QStringLiteral("/.room");
}

void MeetingStore::setLiveMeeting(const std::optional<QUuid>& id)
{
    if (id && id != live_) {
        const QString folder = makeFolder(*id);
        writer_.start([folder] { keepRoom(folder, kRoomBytes); });
    }
    const std::optional<QUuid> ended = live_ != id ? live_ : std::nullopt;
    live_ = id;
    if (ended)
        releaseRoomIfWhole(*ended);
}

// The newest save of each meeting handed to the writer, shared with it.
struct MeetingStore::Queue {
    QMutex mutex;
    QHash<QUuid, quint64> newest;
    quint64 count = 0;
    // Meetings whose document is set aside before it is written.
    QSet<QUuid> keepWhole;
    // Meetings whose newest write failed, as the writer knows it: what a flush writes
    // again, even before the GUI thread has heard of the failure.
    QSet<QUuid> failing;
    // Meetings whose sound waits for room: they keep theirs.
    QSet<QUuid> soundPending;
};

void MeetingStore::releaseRoomIfWhole(const QUuid& id)
{
    if (live_ == id || soundPending_.contains(id) || !meeting(id))
        return;
    // After the saves handed over before: the room goes only when the newest reached the
    // disk; a failed one keeps it for its retries.
    writer_.start([queue = queue_, id, folder = folderPath(id)] {
        {
            QMutexLocker lock(&queue->mutex);
            if (queue->failing.contains(id) || queue->soundPending.contains(id))
                return;
        }
        takeRoom(folder);
    });
}

MeetingStore::MeetingStore(
    const QString& rootDirectory, QObject* parent, Loading loading, MainQueue* queue)
    : QObject(parent)
    , root_(rootDirectory)
    , ownQueue_(queue ? nullptr : MainQueue::create())
    , retry_(queue ? *queue : *ownQueue_, this)
    , queue_(std::make_shared<Queue>())
{
    writer_.setMaxThreadCount(1);
    writer_.setObjectName(QStringLiteral("velmoratix.meetings"));
    if (QCoreApplication::instance())
        // Starts what is still to be written; the quit waits for it, bounded, later.
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
            [this] { flush(QDeadlineTimer(0)); });
    // Room a run that ended before its meetings were whole on the disk still kept for
    // them; nothing records yet.
    writer_.start([root = root_] {
        for (const QString& name : QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            QFile::remove(roomFile(root + u'/' + name));
    });
    if (loading == Loading::now) {
        load();
        return;
    }
    BackgroundJob<Library>::run(
        this, [root = root_](JobControl&) { return read(root); },
        [this](Library library) { apply(std::move(library)); });
}

MeetingStore::~MeetingStore()
{
    flush();
}

MeetingStore& MeetingStore::shared()
{
    return ServiceSlot<MeetingStore>::get("MeetingStore");
}

QString MeetingStore::defaultRootDirectory()
{
    return AppSettings::appSupportDirectory() + QStringLiteral("/meetings");
}

QString MeetingStore::rootDirectory() const
{
    makePrivateFolder(root_);
    return root_;
}

QString MeetingStore::folderPath(const QUuid& id) const
{
    return folders_.value(id, root_ + u'/' + JsonFields::uuidText(id));
}

QString MeetingStore::makeFolder(const QUuid& id) const
{
    makePrivateFolder(rootDirectory());
    const QString folder = folderPath(id);
    makePrivateFolder(folder);
    return folder;
}

std::optional<Meeting> MeetingStore::meeting(const QUuid& id) const
{
    for (const Meeting& m : meetings_) {
        if (m.id == id)
            return m;
    }
    return std::nullopt;
}

MeetingStore::Library MeetingStore::read(const QString& root)
{
    Library library;
    const QDir dir(root);
    // Sorted by name, so which of two folders with one id is kept does not depend on the
    // order the file system lists them in.
    const QStringList entries
        = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& entry : entries) {
        const QString folder = dir.filePath(entry);
        QFile file(folder + u'/' + kDocument);
        if (!file.exists())
            continue;
        int unreadableTurns = 0;
        std::optional<Meeting> meeting;
        if (file.open(QIODevice::ReadOnly))
            meeting = Meeting::decode(file.readAll(), &unreadableTurns);
        if (!meeting) {
            qWarning("Could not read the meeting in %s", qPrintable(folder));
            library.unreadableFolders.append(folder);
            continue;
        }
        if (const QString kept = library.folders.value(meeting->id); !kept.isEmpty()) {
            qWarning("Meeting %s in %s is listed from %s; the copy was skipped",
                qPrintable(JsonFields::uuidText(meeting->id)), qPrintable(folder),
                qPrintable(kept));
            continue;
        }
        if (unreadableTurns > 0) {
            library.unreadableTurns += unreadableTurns;
            library.turnProblemFolders.append(folder);
            library.partlyRead.insert(meeting->id);
        }
        meeting->turns.removeIf([](const MeetingTurn& turn) { return isBlank(turn.text); });
        if (holdsRawChannelAudio(folder))
            library.leftOverAudio.insert(meeting->id);
        library.folders.insert(meeting->id, folder);
        library.meetings.append(std::move(*meeting));
    }
    std::stable_sort(library.meetings.begin(), library.meetings.end(),
        [](const Meeting& a, const Meeting& b) { return a.created > b.created; });
    return library;
}

QString MeetingStore::unreadableMessage(const Library& library)
{
    const QStringList where = library.unreadableFolders + library.turnProblemFolders;
    if (where.isEmpty())
        return {};
    // One folder by name; several by the library's folder that holds them all.
    const QString place = where.size() == 1 ? where.first() : QFileInfo(where.first()).path();
    return L("Không đọc được %@ cuộc họp và %@ lượt nói đã lưu; các tệp được giữ nguyên trong %@",
        QString::number(library.unreadableFolders.size()), QString::number(library.unreadableTurns),
        place);
}

void MeetingStore::load()
{
    apply(read(root_));
}

void MeetingStore::apply(Library library)
{
    // What was saved while the files were being read is newer than what they said.
    for (const QUuid& id : std::as_const(savedDuringLoad_)) {
        library.meetings.removeIf([&id](const Meeting& m) { return m.id == id; });
        if (const auto saved = meeting(id))
            library.meetings.prepend(*saved);
        if (folders_.contains(id))
            library.folders.insert(id, folders_.value(id));
    }
    savedDuringLoad_.clear();
    meetings_ = std::move(library.meetings);
    folders_ = std::move(library.folders);
    leftOverAudio_ = std::move(library.leftOverAudio);
    partlyRead_ = std::move(library.partlyRead);
    loaded_ = true;
    emit meetingsChanged();
    emit loaded(unreadableMessage(library));
}

bool MeetingStore::save(const Meeting& meeting)
{
    auto found = std::find_if(meetings_.begin(), meetings_.end(),
        [&meeting](const Meeting& m) { return m.id == meeting.id; });
    if (found != meetings_.end())
        *found = meeting;
    else
        meetings_.prepend(meeting);
    if (!loaded_)
        savedDuringLoad_.insert(meeting.id);
    emit meetingsChanged();

    if (!meeting.isEncodable()) {
        qWarning("Meeting %s has a number that is not finite; its file was left as it was",
            qPrintable(JsonFields::uuidText(meeting.id)));
        return false;
    }
    return write(meeting);
}

bool MeetingStore::write(const Meeting& meeting)
{
    const QString folder = makeFolder(meeting.id);
    quint64 number = 0;
    {
        QMutexLocker lock(&queue_->mutex);
        number = ++queue_->count;
        queue_->newest.insert(meeting.id, number);
    }
    if (!QFileInfo(folder).isDir()) {
        qWarning("Could not make the folder %s", qPrintable(folder));
        {
            QMutexLocker lock(&queue_->mutex);
            queue_->failing.insert(meeting.id);
        }
        QMetaObject::invokeMethod(
            this, [this, id = meeting.id, number] { written(id, number, false); },
            Qt::QueuedConnection);
        return false;
    }
    folders_.insert(meeting.id, folder);
    const QString path = folder + u'/' + kDocument;
    {
        QMutexLocker lock(&queue_->mutex);
        // A document with turns that did not read still holds them: it is kept whole
        // beside the new one instead of being replaced by what did read.
        if (partlyRead_.remove(meeting.id))
            queue_->keepWhole.insert(meeting.id);
    }
    // The room kept for the record of a meeting being recorded stays for its end; once the
    // meeting and its sound are on the disk, it goes.
    const bool recording = live_ == meeting.id;
    const bool whole = !recording && !soundPending_.contains(meeting.id);
    // The copy shares the meeting's lists until it changes: encoding and writing happen
    // on the writer.
    // The writer ends before the store does: `this` outlives every job.
    writer_.start([this, queue = queue_, meeting, path, folder, number, recording, whole] {
        bool keepWhole = false;
        {
            QMutexLocker lock(&queue->mutex);
            if (queue->newest.value(meeting.id) != number)
                return;
            keepWhole = queue->keepWhole.contains(meeting.id);
        }
        bool ok = true;
        if (keepWhole) {
            if (QFileInfo::exists(path) && StoreFile::setAside(path).isEmpty()) {
                qWarning("%s was left as it was: it could not be moved aside", qPrintable(path));
                ok = false;
            } else {
                QMutexLocker lock(&queue->mutex);
                queue->keepWhole.remove(meeting.id);
            }
        }
        if (ok) {
            const std::optional<QByteArray> data = meeting.encode();
            QString why;
            ok = data && AtomicFile::write(path, *data, AtomicFile::Access::Private, &why);
            if (!ok && data && !recording) {
                // No room: the room kept for this record is given up to it, and what is
                // left of it is kept for the saves after.
                if (const qint64 room = takeRoom(folder); room > 0) {
                    ok = AtomicFile::write(path, *data, AtomicFile::Access::Private, &why);
                    keepRoom(folder, room - 2 * data->size());
                }
            }
            if (!ok)
                qWarning("Could not write %s: %s", qPrintable(path), qPrintable(why));
            else if (whole)
                takeRoom(folder);
        }
        {
            QMutexLocker lock(&queue->mutex);
            if (queue->newest.value(meeting.id) == number) {
                if (ok)
                    queue->failing.remove(meeting.id);
                else
                    queue->failing.insert(meeting.id);
            }
        }
        QMetaObject::invokeMethod(
            this, [this, id = meeting.id, number, ok] { written(id, number, ok); },
            Qt::QueuedConnection);
    });
    return true;
}

void MeetingStore::written(const QUuid& id, quint64 number, bool ok)
{
    {
        // A newer save of the meeting, or its deletion, answers for it.
        QMutexLocker lock(&queue_->mutex);
        if (queue_->newest.value(id) != number)
            return;
    }
    if (!ok) {
        failed(id);
        return;
    }
    if (unsaved_.remove(id)) {
        debugLog(QStringLiteral("meetings: %1 saved again").arg(JsonFields::uuidText(id)));
        emit unsavedChanged(id);
    }
    if (unsaved_.isEmpty())
        retry_.stop();
}

void MeetingStore::failed(const QUuid& id)
{
    if (!meeting(id))
        return;
    if (!retry_.isActive())
        retry_.start(kRetryMs, [this] { retryUnsaved(); });
    if (unsaved_.contains(id))
        return;
    unsaved_.insert(id);
    debugLog(QStringLiteral("meetings: %1 not saved").arg(JsonFields::uuidText(id)));
    emit unsavedChanged(id);
    emit saveFailed(id);
}

void MeetingStore::retryUnsaved()
{
    const QSet<QUuid> ids = unsaved_;
    for (const QUuid& id : ids) {
        if (const std::optional<Meeting> m = meeting(id))
            write(*m);
        else
            unsaved_.remove(id);
    }
}

bool MeetingStore::flush(QDeadlineTimer until)
{
    const auto waitForWriter
        = [&] { return writer_.waitForDone(until.isForever() ? -1 : int(until.remainingTime())); };
    if (!waitForWriter())
        return false;
    retry_.stop();
    QSet<QUuid> failing;
    {
        QMutexLocker lock(&queue_->mutex);
        failing = queue_->failing;
    }
    if (failing.isEmpty())
        return true;
    for (const QUuid& id : std::as_const(failing)) {
        if (const std::optional<Meeting> m = meeting(id))
            write(*m);
    }
    if (!waitForWriter())
        return false;
    // Still failing: the retry goes on while the program runs.
    QMutexLocker lock(&queue_->mutex);
    if (!queue_->failing.isEmpty())
        retry_.start(kRetryMs, [this] { retryUnsaved(); });
    return true;
}

void MeetingStore::setSoundPending(const QUuid& id, bool pending)
{
    const bool before = isUnsaved(id);
    {
        QMutexLocker lock(&queue_->mutex);
        if (pending)
            queue_->soundPending.insert(id);
        else
            queue_->soundPending.remove(id);
    }
    if (pending)
        soundPending_.insert(id);
    else if (soundPending_.remove(id))
        releaseRoomIfWhole(id);
    if (before != isUnsaved(id))
        emit unsavedChanged(id);
}

bool MeetingStore::deleteMeeting(const QUuid& id)
{
    if (live_ == id)
        return false;
    // The folder it was read from, never one worked out from the id: a copy of a
    // meeting's folder holds the same id.
    const QString folder = folderPath(id);
    if (meetings_.removeIf([&id](const Meeting& m) { return m.id == id; }) > 0)
        emit meetingsChanged();
    // A save still queued would bring the folder back: it is skipped as overtaken, and the
    // writer removes the folder after whatever write it is busy with, not the GUI thread.
    {
        QMutexLocker lock(&queue_->mutex);
        queue_->newest.insert(id, ++queue_->count);
    }
    folders_.remove(id);
    leftOverAudio_.remove(id);
    {
        QMutexLocker lock(&queue_->mutex);
        queue_->failing.remove(id);
    }
    if (unsaved_.remove(id))
        emit unsavedChanged(id);
    removeLater(folder);
    return true;
}

void MeetingStore::discardFolder(const QUuid& id)
{
    if (meeting(id))
        return;
    removeLater(folderPath(id));
    folders_.remove(id);
}

void MeetingStore::removeLater(const QString& folder)
{
    writer_.start([folder] {
        if (QDir(folder).exists() && !QDir(folder).removeRecursively())
            qWarning("Could not remove all of %s", qPrintable(folder));
    });
}

QStringList MeetingStore::foldersWithLeftOverAudio(const std::optional<QUuid>& recording) const
{
    QStringList folders;
    for (const Meeting& m : meetings_) {
        if (leftOverAudio_.contains(m.id) && !(recording && m.id == *recording))
            folders.append(folderPath(m.id));
    }
    return folders;
}
