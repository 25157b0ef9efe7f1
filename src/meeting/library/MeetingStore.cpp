#include "meeting/library/MeetingStore.h"

#include "clipboard/JsonFields.h"
#include "clipboard/StoreFile.h"
#include "core/AppSettings.h"
#include "platform/ServiceSlot.h"

#include <QDir>
#include <QFile>
#include <algorithm>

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

} // namespace

MeetingStore::MeetingStore(const QString& rootDirectory, QObject* parent)
    : QObject(parent)
    , root_(rootDirectory)
{
    load();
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
    return root_ + u'/' + JsonFields::uuidText(id);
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

void MeetingStore::load()
{
    QList<Meeting> loaded;
    const QDir root(root_);
    const QStringList entries
        = root.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        QFile file(root.filePath(entry) + u'/' + kDocument);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        std::optional<Meeting> meeting = Meeting::decode(file.readAll());
        if (!meeting)
            continue;
        meeting->turns.removeIf([](const MeetingTurn& turn) { return isBlank(turn.text); });
        loaded.append(std::move(*meeting));
    }
    std::stable_sort(loaded.begin(), loaded.end(),
        [](const Meeting& a, const Meeting& b) { return a.created > b.created; });
    meetings_ = std::move(loaded);
    emit meetingsChanged();
}

bool MeetingStore::save(const Meeting& meeting)
{
    auto found = std::find_if(meetings_.begin(), meetings_.end(),
        [&meeting](const Meeting& m) { return m.id == meeting.id; });
    if (found != meetings_.end())
        *found = meeting;
    else
        meetings_.prepend(meeting);
    emit meetingsChanged();

    const std::optional<QByteArray> data = meeting.encode();
    if (!data) {
        qWarning("Meeting %s has a number that is not finite; its file was left as it was",
            qPrintable(JsonFields::uuidText(meeting.id)));
        return false;
    }
    const QString path = makeFolder(meeting.id) + u'/' + kDocument;
    if (!StoreFile::writeAtomically(path, *data)) {
        qWarning("Could not write %s", qPrintable(path));
        return false;
    }
    return true;
}

bool MeetingStore::deleteMeeting(const QUuid& id)
{
    if (live_ == id)
        return false;
    if (meetings_.removeIf([&id](const Meeting& m) { return m.id == id; }) > 0)
        emit meetingsChanged();
    const QString folder = folderPath(id);
    if (QDir(folder).exists() && !QDir(folder).removeRecursively())
        qWarning("Could not remove all of %s", qPrintable(folder));
    return true;
}

QStringList MeetingStore::foldersWithLeftOverAudio(const std::optional<QUuid>& recording) const
{
    QStringList folders;
    for (const Meeting& m : meetings_) {
        if (recording && m.id == *recording)
            continue;
        const QString folder = folderPath(m.id);
        for (MeetingChannel channel : MeetingChannels::allCases()) {
            if (QFile::exists(
                    folder + u'/' + MeetingChannels::rawValue(channel) + QStringLiteral(".caf"))) {
                folders.append(folder);
                break;
            }
        }
    }
    return folders;
}
