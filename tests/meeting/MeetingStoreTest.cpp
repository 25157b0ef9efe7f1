#include "meeting/library/MeetingStore.h"

#include "core/JsonFields.h"
#include "meeting/MeetingFixture.h"
#include "support/SmallFolder.h"
#include "support/TestSupport.h"
#include "support/fake/FakeMainQueue.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <random>

namespace
{

struct Library {
    QTemporaryDir dir;
    QString root = dir.filePath(QStringLiteral("meetings"));

    QString folder(const QUuid& id) const { return root + u'/' + JsonFields::uuidText(id); }
    QString documentPath(const QUuid& id) const
    {
        return folder(id) + QStringLiteral("/meeting.json");
    }
    // Writes the file directly, as an earlier run of the program would have.
    void put(const QString& relative, const QByteArray& data) const
    {
        const QString path = root + u'/' + relative;
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(data);
    }
    void put(const Meeting& m) const
    {
        put(JsonFields::uuidText(m.id) + QStringLiteral("/meeting.json"), *m.encode());
    }
    QByteArray read(const QString& path) const
    {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }
    QStringList everything() const
    {
        QStringList all;
        QDirIterator it(dir.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
            QDirIterator::Subdirectories);
        while (it.hasNext())
            all.append(it.next());
        all.sort();
        return all;
    }
};

Meeting meetingAt(int hour, const QString& title)
{
    Meeting m = sampleMeeting();
    m.id = QUuid::createUuid();
    m.title = title;
    m.created = QDateTime(QDate(2026, 3, 5), QTime(hour, 0), QTimeZone::utc());
    return m;
}

QStringList titles(const MeetingStore& store)
{
    QStringList list;
    for (const Meeting& m : store.meetings())
        list.append(m.title);
    return list;
}

} // namespace

TEST(MeetingStore, LoadsReadableMeetingsNewestFirstAndLeavesTheRestAlone)
{
    Library lib;
    lib.put(meetingAt(10, QStringLiteral("ten")));
    lib.put(meetingAt(12, QStringLiteral("noon")));
    Meeting eleven = meetingAt(11, QStringLiteral("eleven"));
    eleven.turns[1].text = QStringLiteral("  \n");
    lib.put(eleven);
    Meeting hidden = meetingAt(9, QStringLiteral("hidden folder"));
    lib.put(QStringLiteral(".hidden/meeting.json"), *hidden.encode());

    QJsonObject broken = QJsonDocument::fromJson(*meetingAt(13, QString()).encode()).object();
    broken.remove(QStringLiteral("engine"));
    const QByteArray brokenData = QJsonDocument(broken).toJson();
    lib.put(QStringLiteral("BROKEN/meeting.json"), brokenData);
    lib.put(QStringLiteral("BROKEN/me.caf"), "audio");
    lib.put(QStringLiteral("EMPTY/notes.txt"), "x");
    lib.put(QStringLiteral("stray.json"), *meetingAt(14, QString()).encode());
    const QStringList before = lib.everything();
    const QByteArray elevenOnDisk = lib.read(lib.documentPath(eleven.id));

    MeetingStore store(lib.root);
    EXPECT_EQ(titles(store), (QStringList{"noon", "eleven", "ten", "hidden folder"}));
    // The blank turn is gone in memory only; nothing on disk changed or was created.
    const Meeting loaded = *store.meeting(eleven.id);
    ASSERT_EQ(loaded.turns.size(), 2);
    EXPECT_EQ(loaded.turns[0], eleven.turns[0]);
    EXPECT_EQ(loaded.turns[1], eleven.turns[2]);
    EXPECT_EQ(lib.read(lib.documentPath(eleven.id)), elevenOnDisk);
    EXPECT_EQ(lib.read(lib.root + QStringLiteral("/BROKEN/meeting.json")), brokenData);
    EXPECT_FALSE(store.meeting(QUuid::createUuid()));
    EXPECT_EQ(store.folderPath(QUuid::createUuid()).section(u'/', 0, -2), lib.root);
    EXPECT_EQ(lib.everything(), before);

    // A library that was never created is empty, and looking does not create it.
    MeetingStore none(lib.dir.filePath(QStringLiteral("nowhere")));
    EXPECT_TRUE(none.meetings().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(lib.dir.filePath(QStringLiteral("nowhere"))));
}

TEST(MeetingStore, EqualDatesKeepTheListingOrder)
{
    Library lib;
    Meeting a = meetingAt(10, QStringLiteral("a"));
    Meeting b = meetingAt(10, QStringLiteral("b"));
    a.id = QUuid(QStringLiteral("00000000-0000-0000-0000-00000000000A"));
    b.id = QUuid(QStringLiteral("00000000-0000-0000-0000-00000000000B"));
    lib.put(b);
    lib.put(a);
    EXPECT_EQ(titles(MeetingStore(lib.root)), (QStringList{"a", "b"}));
}

TEST(MeetingStore, SaveReplacesInPlaceOrPutsFirstAndWritesPrivately)
{
    Library lib;
    lib.put(meetingAt(10, QStringLiteral("ten")));
    lib.put(meetingAt(12, QStringLiteral("noon")));
    MeetingStore store(lib.root);

    Meeting old = meetingAt(1, QStringLiteral("old"));
    ASSERT_TRUE(store.save(old));
    EXPECT_EQ(titles(store), (QStringList{"old", "noon", "ten"}));
    old.title = QStringLiteral("renamed");
    old.turns.removeLast();
    ASSERT_TRUE(store.save(old));
    EXPECT_EQ(titles(store), (QStringList{"renamed", "noon", "ten"}));

    store.flush();
    EXPECT_EQ(Meeting::decode(lib.read(lib.documentPath(old.id))), old);
    // Owner, group and others only: the "user" bits describe whoever runs the test.
    const auto mask = QFileDevice::Permissions(0x7077);
    EXPECT_EQ(QFileInfo(lib.documentPath(old.id)).permissions() & mask,
        QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    for (const QString& folder : {lib.root, lib.folder(old.id)})
        EXPECT_EQ(QFileInfo(folder).permissions() & mask,
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // Read back by a new store it is the same meeting.
    EXPECT_EQ(MeetingStore(lib.root).meeting(old.id), old);
}

TEST(MeetingStore, AFailedWriteKeepsTheOldFile)
{
    Library lib;
    MeetingStore store(lib.root);
    Meeting m = meetingAt(10, QStringLiteral("before"));
    ASSERT_TRUE(store.save(m));
    store.flush();
    const QByteArray before = lib.read(lib.documentPath(m.id));

    m.title = QStringLiteral("after");
    m.duration = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(store.save(m));
    EXPECT_EQ(lib.read(lib.documentPath(m.id)), before);
    EXPECT_EQ(store.meeting(m.id)->title, QStringLiteral("after"));
    EXPECT_EQ(MeetingStore(lib.root).meeting(m.id)->title, QStringLiteral("before"));

    // A folder that cannot be made: a plain file stands in its place.
    Meeting blocked = meetingAt(11, QStringLiteral("blocked"));
    lib.put(JsonFields::uuidText(blocked.id), "not a folder");
    EXPECT_FALSE(store.save(blocked));
    EXPECT_EQ(store.meetings().first().title, QStringLiteral("blocked"));
}

TEST(MeetingStore, DeleteRemovesTheFolderAndNothingElse)
{
    Library lib;
    Meeting keep = meetingAt(10, QStringLiteral("keep"));
    Meeting gone = meetingAt(11, QStringLiteral("gone"));
    lib.put(keep);
    lib.put(gone);
    lib.put(JsonFields::uuidText(gone.id) + QStringLiteral("/them.m4a"), "audio");
    MeetingStore store(lib.root);

    store.deleteMeeting(gone.id);
    EXPECT_EQ(titles(store), QStringList{"keep"});
    store.flush(); // the writer removes the folder
    EXPECT_FALSE(QFileInfo::exists(lib.folder(gone.id)));
    EXPECT_TRUE(QFileInfo::exists(lib.documentPath(keep.id)));

    const QStringList before = lib.everything();
    store.deleteMeeting(QUuid::createUuid());
    EXPECT_EQ(titles(store), QStringList{"keep"});
    EXPECT_EQ(lib.everything(), before);

    // Not while it is being recorded; once the recording is over, yes.
    store.setLiveMeeting(keep.id);
    EXPECT_FALSE(store.deleteMeeting(keep.id));
    EXPECT_EQ(titles(store), QStringList{"keep"});
    store.flush();
    // Beside the room kept for the record of the meeting being recorded.
    QStringList now = lib.everything();
    EXPECT_EQ(now.removeIf([](const QString& path) { return path.endsWith("/.room"); }), 1);
    EXPECT_EQ(now, before);
    store.setLiveMeeting(std::nullopt);
    EXPECT_TRUE(store.deleteMeeting(keep.id));
    EXPECT_TRUE(store.meetings().isEmpty());
}

// A recording that never started gives up its folder; a saved meeting's folder stays.
TEST(MeetingStore, DiscardRemovesOnlyTheFolderOfAMeetingNeverSaved)
{
    Library lib;
    MeetingStore store(lib.root);
    const Meeting saved = meetingAt(10, QStringLiteral("saved"));
    store.save(saved);
    const QUuid failed = QUuid::createUuid();
    const QString folder = store.makeFolder(failed);
    lib.put(JsonFields::uuidText(failed) + QStringLiteral("/me.caf"), "pcm");

    store.discardFolder(failed);
    store.discardFolder(saved.id);
    store.flush();
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_TRUE(QFileInfo::exists(lib.documentPath(saved.id)));
    EXPECT_EQ(titles(store), QStringList{"saved"});
}

TEST(MeetingStore, FoldersWithChannelAudioLeftOverAreReported)
{
    Library lib;
    Meeting interrupted = meetingAt(10, QStringLiteral("interrupted"));
    Meeting recording = meetingAt(11, QStringLiteral("recording"));
    Meeting finished = meetingAt(12, QStringLiteral("finished"));
    for (const Meeting& m : {interrupted, recording, finished})
        lib.put(m);
    lib.put(JsonFields::uuidText(interrupted.id) + QStringLiteral("/them.caf"), "pcm");
    lib.put(JsonFields::uuidText(recording.id) + QStringLiteral("/me.caf"), "pcm");
    lib.put(JsonFields::uuidText(finished.id) + QStringLiteral("/me.m4a"), "aac");
    MeetingStore store(lib.root);

    EXPECT_EQ(
        store.foldersWithLeftOverAudio(recording.id), QStringList{lib.folder(interrupted.id)});
    EXPECT_EQ(store.foldersWithLeftOverAudio(std::nullopt),
        (QStringList{lib.folder(recording.id), lib.folder(interrupted.id)}));
}

// Random damage to one meeting's document: loading never crashes, and the other
// meetings always load.
TEST(MeetingStore, DamagedDocumentsNeverHideTheOthers)
{
    Library lib;
    const Meeting a = meetingAt(10, QStringLiteral("a"));
    const Meeting b = meetingAt(12, QStringLiteral("b"));
    lib.put(a);
    lib.put(b);
    const QByteArray valid = *meetingAt(11, QStringLiteral("victim")).encode();
    const QString victim = QStringLiteral("VICTIM/meeting.json");

    std::mt19937 random(20261214);
    auto pick = [&random](int n) { return int(random() % unsigned(n)); };
    const QByteArray tokens[] = {"null", "\"\"", "[]", "{}", "1e999", "-1", "true", "\"x\"", "0.5",
        "\"me\"", "\\u0000", "\"2026-03-05T09:14:07Z\""};
    const int kRounds = 600;
    int readable = 0;
    for (int round = 0; round < kRounds; ++round) {
        QByteArray data = valid;
        const int edits = 1 + pick(4);
        for (int e = 0; e < edits && !data.isEmpty(); ++e) {
            const int at = pick(int(data.size()));
            switch (pick(5)) {
            case 0: // flip a byte
                data[at] = char(random());
                break;
            case 1: // cut the file short
                data.truncate(at);
                break;
            case 2: // remove a stretch
                data.remove(at, 1 + pick(40));
                break;
            case 3: // put a value of some other type in
                data.insert(at, tokens[pick(int(std::size(tokens)))]);
                break;
            case 4: { // replace one value after a colon
                const int colon = int(data.indexOf(':', at));
                if (colon < 0)
                    break;
                int end = colon + 1;
                while (end < data.size() && data[end] != ',' && data[end] != '\n')
                    ++end;
                data.replace(
                    colon + 1, end - colon - 1, " " + tokens[pick(int(std::size(tokens)))]);
                break;
            }
            }
        }
        lib.put(victim, data);
        MeetingStore store(lib.root);
        ASSERT_TRUE(store.meeting(a.id) && store.meeting(b.id)) << data.toStdString();
        const qsizetype count = store.meetings().size();
        ASSERT_TRUE(count == 2 || count == 3);
        readable += count == 3;
    }
    // The damage was real: most rounds hid the victim, yet some left it readable.
    EXPECT_LT(readable, kRounds);
}

// What a file manager, a crash or a bad disk leaves in the library: each meeting is listed
// once with what of it reads, nothing on disk changes by loading, the user hears how much
// could not be read, and Delete takes exactly the folder the meeting was read from.
TEST(MeetingStore, DamagedAndCopiedFoldersAreListedSoundlyAndNeverRewritten)
{
    Library lib;
    const Meeting copied = meetingAt(9, QStringLiteral("copied"));
    const Meeting partly = meetingAt(10, QStringLiteral("partly"));
    const Meeting broken = meetingAt(11, QStringLiteral("broken"));
    ASSERT_GE(partly.turns.size(), 2);
    lib.put(copied);
    lib.put(JsonFields::uuidText(copied.id) + QStringLiteral("/me.m4a"), "original audio");
    // The same folder copied in a file manager, under another name.
    lib.put(QStringLiteral("copy of it/meeting.json"), *copied.encode());
    lib.put(QStringLiteral("copy of it/me.m4a"), "copy's audio");
    // One turn with a text of the wrong type.
    QJsonObject document = QJsonDocument::fromJson(*partly.encode()).object();
    QJsonArray turns = document.value(QStringLiteral("turns")).toArray();
    QJsonObject first = turns.at(0).toObject();
    first.insert(QStringLiteral("text"), 5);
    turns.replace(0, first);
    document.insert(QStringLiteral("turns"), turns);
    lib.put(JsonFields::uuidText(partly.id) + QStringLiteral("/meeting.json"),
        QJsonDocument(document).toJson());
    // Cut short by a crash, with its audio intact.
    lib.put(JsonFields::uuidText(broken.id) + QStringLiteral("/meeting.json"),
        broken.encode()->left(100));
    lib.put(JsonFields::uuidText(broken.id) + QStringLiteral("/me.m4a"), "audio");

    QStringList files = lib.everything();
    QHash<QString, QByteArray> contents;
    for (const QString& path : files)
        contents.insert(path, lib.read(path));

    MeetingStore::Library found = MeetingStore::read(lib.root);
    MeetingStore store(lib.root);
    EXPECT_EQ(titles(store), (QStringList{"partly", "copied"}));
    const std::optional<Meeting> partial = store.meeting(partly.id);
    ASSERT_TRUE(partial);
    EXPECT_EQ(partial->turns, partly.turns.mid(1));
    EXPECT_EQ(found.unreadableFolders, QStringList{lib.folder(broken.id)});
    EXPECT_EQ(found.unreadableTurns, 1);
    const QString notice = MeetingStore::unreadableMessage(found);
    EXPECT_TRUE(notice.contains(u'1') && notice.contains(lib.root)) << notice.toStdString();
    EXPECT_TRUE(MeetingStore::unreadableMessage(MeetingStore::read(lib.dir.path())).isEmpty());

    // Loading wrote nothing.
    EXPECT_EQ(lib.everything(), files);
    for (const QString& path : files)
        EXPECT_EQ(lib.read(path), contents.value(path)) << path.toStdString();

    // Delete removes the one folder the meeting was read from, whichever it was.
    const QString readFrom = store.folderPath(copied.id);
    const QString other = readFrom == lib.folder(copied.id)
        ? lib.root + QStringLiteral("/copy of it")
        : lib.folder(copied.id);
    ASSERT_TRUE(store.deleteMeeting(copied.id));
    store.flush();
    EXPECT_FALSE(QFileInfo::exists(readFrom));
    EXPECT_TRUE(QFileInfo::exists(other + QStringLiteral("/me.m4a")));
    EXPECT_TRUE(QFileInfo::exists(lib.folder(broken.id) + QStringLiteral("/me.m4a")));
    EXPECT_TRUE(QFileInfo::exists(lib.documentPath(partly.id)));
}

// Renaming a meeting one of whose turns does not read loses nothing: the document as it
// was is kept whole beside the new one, once, before the first write.
TEST(MeetingStore, ASaveOfAPartlyReadMeetingKeepsTheOriginalAside)
{
    Library lib;
    const Meeting partly = meetingAt(10, QStringLiteral("partly"));
    ASSERT_GE(partly.turns.size(), 2);
    QJsonObject document = QJsonDocument::fromJson(*partly.encode()).object();
    QJsonArray turns = document.value(QStringLiteral("turns")).toArray();
    QJsonObject first = turns.at(0).toObject();
    first.insert(QStringLiteral("text"), 5);
    turns.replace(0, first);
    document.insert(QStringLiteral("turns"), turns);
    const QByteArray original = QJsonDocument(document).toJson();
    lib.put(JsonFields::uuidText(partly.id) + QStringLiteral("/meeting.json"), original);

    MeetingStore store(lib.root);
    Meeting renamed = *store.meeting(partly.id);
    ASSERT_EQ(renamed.turns.size(), partly.turns.size() - 1);
    for (const char* title : {"renamed", "renamed again"}) {
        renamed.title = QString::fromUtf8(title);
        store.save(renamed);
    }
    store.flush();

    const QStringList kept
        = QDir(lib.folder(partly.id))
              .entryList({QStringLiteral("meeting.json.corrupt-*")}, QDir::Files);
    ASSERT_EQ(kept.size(), 1) << kept.join(u',').toStdString();
    EXPECT_EQ(lib.read(lib.folder(partly.id) + u'/' + kept.first()), original);
    EXPECT_EQ(Meeting::decode(lib.read(lib.documentPath(partly.id)))->title, "renamed again");

    // A meeting that read whole is written over as before.
    Meeting whole = meetingAt(11, QStringLiteral("whole"));
    store.save(whole);
    whole.title = QStringLiteral("whole, renamed");
    store.save(whole);
    store.flush();
    EXPECT_TRUE(QDir(lib.folder(whole.id))
                    .entryList({QStringLiteral("*.corrupt-*")}, QDir::Files)
                    .isEmpty());
}

// A save that cannot reach the disk is told, whether its folder cannot be made or its
// document cannot be written; the list keeps the meeting all the same.
TEST(MeetingStore, ASaveThatCannotBeWrittenIsTold)
{
    Library lib;
    const Meeting noFolder = meetingAt(10, QStringLiteral("no folder"));
    const Meeting noDocument = meetingAt(11, QStringLiteral("no document"));
    // Stand-ins for a disk that refuses, which hold for every user: a file where the
    // folder goes, a folder where the document goes.
    lib.put(JsonFields::uuidText(noFolder.id), "not a folder");
    QDir().mkpath(lib.documentPath(noDocument.id));
    MeetingStore store(lib.root);
    QSignalSpy failed(&store, &MeetingStore::saveFailed);

    store.save(noFolder);
    store.save(noDocument);
    store.flush();
    ASSERT_TRUE(waitUntil([&] { return failed.size() == 2; }));
    QSet<QUuid> told;
    for (const QList<QVariant>& signal : failed)
        told.insert(signal.at(0).toUuid());
    EXPECT_EQ(told, (QSet<QUuid>{noFolder.id, noDocument.id}));
    EXPECT_EQ(titles(store), (QStringList{"no document", "no folder"}));

    // A save that lands is not told.
    const Meeting fine = meetingAt(12, QStringLiteral("fine"));
    store.save(fine);
    store.flush();
    QCoreApplication::processEvents();
    EXPECT_EQ(failed.size(), 2);
}

// The program's library reads on a worker; what is saved meanwhile is not undone by it,
// and a save of a meeting that a later save overtook in the queue never lands after it.
TEST(MeetingStore, LoadingInTheBackgroundKeepsSavesMadeMeanwhile)
{
    Library lib;
    Meeting stored = meetingAt(10, QStringLiteral("stored"));
    lib.put(stored);
    lib.put(meetingAt(9, QStringLiteral("other")));

    MeetingStore store(lib.root, nullptr, MeetingStore::Loading::inBackground);
    QSignalSpy loaded(&store, &MeetingStore::loaded);
    EXPECT_FALSE(store.isLoaded());
    stored.title = QStringLiteral("renamed while loading");
    store.save(stored);
    for (int i = 0; i < 50; ++i) {
        stored.title = QStringLiteral("edit %1").arg(i);
        store.save(stored);
    }
    ASSERT_TRUE(loaded.wait(10000));
    EXPECT_EQ(loaded.at(0).at(0).toString(), QString());
    EXPECT_EQ(titles(store), (QStringList{"edit 49", "other"}));
    store.flush();
    EXPECT_EQ(
        Meeting::decode(lib.read(lib.documentPath(stored.id)))->title, QStringLiteral("edit 49"));
}

// A meeting whose save found no room stays unsaved, in the list, and is written by the
// store itself once the disk allows: by the retry, or by the flush at quit.
TEST(MeetingStore, AnUnsavedMeetingIsWrittenOnceTheDiskAllows)
{
    Library lib;
    FakeMainQueue queue;
    MeetingStore store(lib.root, nullptr, MeetingStore::Loading::now, &queue);
    QSignalSpy changed(&store, &MeetingStore::unsavedChanged);
    const Meeting byRetry = meetingAt(10, QStringLiteral("by the retry"));
    const Meeting byFlush = meetingAt(11, QStringLiteral("at quit"));
    // A disk that refuses both: a file where each folder goes.
    lib.put(JsonFields::uuidText(byRetry.id), "not a folder");
    lib.put(JsonFields::uuidText(byFlush.id), "not a folder");
    store.save(byRetry);
    store.save(byFlush);
    store.flush();
    ASSERT_TRUE(
        waitUntil([&] { return store.isUnsaved(byRetry.id) && store.isUnsaved(byFlush.id); }));

    // Still no room: the retry fails and the meetings stay unsaved, without a word more.
    queue.advance(MeetingStore::kRetryMs);
    store.flush();
    QCoreApplication::processEvents();
    EXPECT_TRUE(store.isUnsaved(byRetry.id));
    EXPECT_FALSE(QFileInfo::exists(lib.documentPath(byRetry.id)));

    QFile::remove(lib.folder(byRetry.id));
    queue.advance(MeetingStore::kRetryMs);
    ASSERT_TRUE(waitUntil([&] { return !store.isUnsaved(byRetry.id); }));
    EXPECT_EQ(Meeting::decode(lib.read(lib.documentPath(byRetry.id))), byRetry);
    EXPECT_TRUE(store.isUnsaved(byFlush.id));

    // Room at quit, before the retry's time: the flush writes it.
    QFile::remove(lib.folder(byFlush.id));
    store.flush();
    EXPECT_EQ(Meeting::decode(lib.read(lib.documentPath(byFlush.id))), byFlush);
    EXPECT_TRUE(waitUntil([&] { return changed.size() == 4; })) << changed.size();
    EXPECT_EQ(titles(MeetingStore(lib.root)), (QStringList{"at quit", "by the retry"}));
}

// A meeting recorded while the disk fills to the last byte: the room kept for it from its
// start takes its record once it has stopped, and what is left of that room the saves
// after (the sound it lost, told at a quit); the room goes once the meeting is whole.
TEST(MeetingStore, AStoppedMeetingIsWrittenOnAFullDiskFromTheRoomKeptForIt)
{
    Library lib;
    if (const std::optional<QString> why = mountSmallFolderOfKilobytes(lib.root, 2048))
        GTEST_SKIP() << why->toStdString();
    const auto unmount = qScopeGuard([&] { unmountSmallFolder(lib.root); });
    FakeMainQueue queue;
    MeetingStore store(lib.root, nullptr, MeetingStore::Loading::now, &queue);
    Meeting meeting = sampleMeeting();
    meeting.turns.clear();
    store.setLiveMeeting(meeting.id);
    store.save(meeting);
    store.flush();
    const QString room = MeetingStore::roomFile(lib.folder(meeting.id));
    EXPECT_EQ(QFileInfo(room).size(), MeetingStore::kRoomBytes);
    ASSERT_TRUE(fill(lib.root + QStringLiteral("/filler")));
    ASSERT_TRUE(fill(lib.root + QStringLiteral("/filler2")));

    // While it records, its saves wait like any other.
    meeting = sampleMeeting();
    meeting.id = *store.liveMeeting();
    store.save(meeting);
    store.flush();
    ASSERT_TRUE(waitUntil([&] { return store.isUnsaved(meeting.id); }));
    EXPECT_EQ(Meeting::decode(lib.read(lib.documentPath(meeting.id)))->turns.size(), 0);

    // Stopped, its sound still waiting for room: the record is written from the room kept.
    store.setLiveMeeting(std::nullopt);
    store.setSoundPending(meeting.id, true);
    store.save(meeting);
    store.flush();
    EXPECT_EQ(Meeting::decode(lib.read(lib.documentPath(meeting.id))), meeting);
    EXPECT_TRUE(QFileInfo::exists(room));
    // The program quits: the stretch of sound it lost goes in too.
    meeting.addSoundGap(MeetingChannel::me, 3, 8);
    store.save(meeting);
    store.flush();
    EXPECT_EQ(Meeting::decode(lib.read(lib.documentPath(meeting.id))), meeting);
    EXPECT_TRUE(store.isUnsaved(meeting.id)) << "whole although its sound is not";

    // Whole on the disk: the room goes.
    store.setSoundPending(meeting.id, false);
    store.save(meeting);
    store.flush();
    EXPECT_FALSE(QFileInfo::exists(room));
    EXPECT_EQ(Meeting::decode(lib.read(lib.documentPath(meeting.id))), meeting);
}

// The room kept for a meeting's record goes once the meeting is whole on the disk: its
// stop's save written and the recording over, and its sound, when that waited for room,
// written too. A save that failed keeps it for its retries.
TEST(MeetingStore, TheRoomKeptForARecordGoesOnceTheMeetingIsWhole)
{
    Library lib;
    MeetingStore store(lib.root);
    const auto roomOf = [&](const Meeting& m) {
        store.flush();
        return QFileInfo::exists(MeetingStore::roomFile(lib.folder(m.id)));
    };
    // Stopped with everything written.
    Meeting stopped = sampleMeeting();
    store.setLiveMeeting(stopped.id);
    store.save(stopped);
    EXPECT_TRUE(roomOf(stopped));
    store.save(stopped); // the stop's save, while the recorder still stops
    store.setLiveMeeting(std::nullopt);
    EXPECT_FALSE(roomOf(stopped));

    // Stopped with its sound still waiting for room.
    Meeting holding = sampleMeeting();
    holding.id = QUuid::createUuid();
    store.setLiveMeeting(holding.id);
    store.save(holding);
    store.setSoundPending(holding.id, true);
    store.setLiveMeeting(std::nullopt);
    EXPECT_TRUE(roomOf(holding));
    store.setSoundPending(holding.id, false);
    EXPECT_FALSE(roomOf(holding));

    // Stopped, its record not written.
    Meeting unwritten = sampleMeeting();
    unwritten.id = QUuid::createUuid();
    store.setLiveMeeting(unwritten.id);
    store.flush();
    const QString document = lib.documentPath(unwritten.id);
    ASSERT_TRUE(QDir().mkpath(document)); // a folder where the document goes
    store.save(unwritten);
    store.setLiveMeeting(std::nullopt);
    EXPECT_TRUE(roomOf(unwritten));
    ASSERT_TRUE(QDir(document).removeRecursively());
    store.save(unwritten);
    EXPECT_FALSE(roomOf(unwritten));
}
