#include "clipboard/QtPrinters.h"
#include "clipboard/StoreFixture.h"
#include "core/JsonFields.h"
#include "core/StoreFile.h"
#include "support/TestSupport.h"

#include <QFileInfo>
#include <gtest/gtest.h>

namespace
{

QList<Note> storedNotes(const StoreFixture& f)
{
    return JsonFields::decodeList<Note>(f.read(f.dir.filePath("notes.json")))
        .value_or(QList<Note>());
}

void addNote(NotesStore& store, const QString& body)
{
    QList<Note> notes = store.notes();
    notes.prepend(Note::make(body));
    store.setNotes(notes);
    store.scheduleSave();
}

// Writes what is waiting and lets its report arrive, so later counts start afresh.
void flushed(NotesStore& store)
{
    store.flush();
    QCoreApplication::processEvents();
}

// Moves the store's clock past every save it may still hold back, then lets the writer
// finish and its reports arrive: whatever the changes so far would save has been saved.
void settle(StoreFixture& f, NotesStore& store)
{
    f.queue.advance(StoreFile::kLongestSpacingMs);
    flushed(store);
}

} // namespace

TEST(NotesStore, EditsMoveTheTimeAndPinsDoNot)
{
    StoreFixture f;
    auto store = f.notesStore();
    addNote(*store, "first");
    addNote(*store, "second");
    QList<Note> notes = store->notes();
    const QDateTime past = QDateTime::currentDateTimeUtc().addDays(-1);
    for (Note& n : notes)
        n.updated = past;
    store->setNotes(notes);
    flushed(*store);
    QSignalSpy saved(store.get(), &NotesStore::saved);
    const QUuid firstId = store->notes().last().id;

    // The same body again: neither the time nor the file changes.
    store->update(firstId, "first");
    store->togglePin(QUuid::createUuid());
    store->update(QUuid::createUuid(), "nobody");
    settle(f, *store);
    EXPECT_EQ(saved.count(), 0);
    EXPECT_EQ(store->notes().last().updated, past);

    store->togglePin(firstId);
    EXPECT_TRUE(store->notes().last().pinned);
    EXPECT_EQ(store->notes().last().updated, past);

    store->update(firstId, "first, edited");
    EXPECT_GT(store->notes().last().updated, past);
    EXPECT_EQ(store->notes().last().body, "first, edited");
    // Stored order is kept; the listing order is the view's.
    EXPECT_EQ(store->notes().first().body, "second");
    settle(f, *store);
    EXPECT_EQ(saved.count(), 1);
    const QList<Note> onDisk = storedNotes(f);
    ASSERT_EQ(onDisk.size(), 2);
    EXPECT_EQ(onDisk.last().body, "first, edited");
    EXPECT_TRUE(onDisk.last().pinned);
}

TEST(NotesStore, DeleteSavesEvenWhenNothingWasRemoved)
{
    StoreFixture f;
    auto store = f.notesStore();
    addNote(*store, "keep");
    addNote(*store, "drop");
    flushed(*store);
    QSignalSpy saved(store.get(), &NotesStore::saved);
    store->deleteNote(store->notes().first().id);
    store->deleteNote(QUuid::createUuid());
    f.queue.advance(StoreFile::kLongestSpacingMs);
    ASSERT_TRUE(waitUntil([&] { return saved.count() > 0; }, 10000));
    const QList<Note> onDisk = storedNotes(f);
    ASSERT_EQ(onDisk.size(), 1);
    EXPECT_EQ(onDisk.first().body, "keep");
}

TEST(NotesStore, TypingBurstIsOneWriteWithWholeSecondTimes)
{
    StoreFixture f;
    QList<Note> written;
    {
        auto store = f.notesStore();
        addNote(*store, "");
        QSignalSpy saved(store.get(), &NotesStore::saved);
        const QUuid id = store->notes().first().id;
        QString body;
        for (const QChar c : QStringLiteral("Buy milk")) {
            body += c;
            store->update(id, body);
            f.queue.advance(15);
            // The save is still held back, waiting for the typing to stop.
            ASSERT_EQ(f.queue.pending(), 1);
        }
        settle(f, *store);
        EXPECT_EQ(saved.count(), 1);
        written = store->notes();
    }
    auto reloaded = f.notesStore();
    ASSERT_EQ(reloaded->notes().size(), 1);
    EXPECT_EQ(reloaded->notes().first().body, "Buy milk");
    EXPECT_EQ(reloaded->notes().first().updated.time().msec(), 0);
    EXPECT_EQ(reloaded->notes().first().updated.toSecsSinceEpoch(),
        written.first().updated.toSecsSinceEpoch());
    EXPECT_EQ(QFileInfo(f.dir.filePath("notes.json")).permissions() & 0x0777,
        QFile::ReadUser | QFile::WriteUser);
}

TEST(NotesStore, UnreadableFileIsSetAsideAndKept)
{
    StoreFixture f;
    const QByteArray content
        = R"([{"id":"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0","body":"a","updated":"2024-03-05T07:08:09Z"}])";
    f.write(f.dir.filePath("notes.json"), content);
    auto store = f.notesStore();
    EXPECT_TRUE(store->notes().isEmpty());
    const QStringList aside = f.setAside("notes.json");
    ASSERT_EQ(aside.size(), 1);
    addNote(*store, "new");
    store->flush();
    EXPECT_EQ(storedNotes(f).size(), 1);
    EXPECT_EQ(f.read(f.dir.filePath(aside.first())), content);
}

TEST(NotesStore, DamagedNoteCostsOnlyItself)
{
    StoreFixture f;
    const QByteArray content = R"([{"id":"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0","body":"a",)"
                               R"("updated":"2024-03-05T07:08:09Z","pinned":false},)"
                               R"({"id":"1F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0","body":5,)"
                               R"("updated":"2024-03-05T07:08:09Z","pinned":false},)"
                               R"({"id":"2F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0","body":"c",)"
                               R"("updated":"2024-03-05T07:08:09Z","pinned":true}])";
    f.write(f.dir.filePath("notes.json"), content);
    auto store = f.notesStore();
    ASSERT_EQ(store->notes().size(), 2);
    EXPECT_EQ(store->notes().at(0).body, "a");
    EXPECT_EQ(store->notes().at(1).body, "c");
    EXPECT_TRUE(store->notes().at(1).pinned);
    EXPECT_EQ(store->unreadableOnLoad(), 1);
    const QStringList aside = f.setAside("notes.json");
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(f.read(f.dir.filePath(aside.first())), content);
}
