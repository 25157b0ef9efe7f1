#include "notch/ClipSearchIndex.h"
#include "notch/NotchFixture.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{

class NotchModelTest : public ::testing::Test
{
protected:
    QStringList shown(NotchTab tab, const QString& query)
    {
        model->setTab(tab);
        model->setQuery(query);
        QStringList names;
        for (const ClipItem& item : model->filteredItems(items))
            names.append(nameOf.value(item.id));
        return names;
    }
    ClipItem named(const QString& name, ClipItem item)
    {
        nameOf.insert(item.id, name);
        return item;
    }

    NotchFixture f;
    std::unique_ptr<NotchModel> model{f.newModel()};
    QHash<QUuid, QString> nameOf;
    const QList<ClipItem> items = {
        named("hello", NotchFixture::clip(ClipKind::text, "Hello World", "Firefox")),
        named("link", NotchFixture::clip(ClipKind::link, "https://example.com/x", "Safari", true)),
        named("menu", NotchFixture::clip(ClipKind::image, "Café menu", "Screenshot", true)),
        named("red", NotchFixture::clip(ClipKind::color, "#ff0000")),
        named("report", NotchFixture::clip(ClipKind::file, "/tmp/Report.pdf", "TextEditor")),
        named("dessert", NotchFixture::clip(ClipKind::text, "Crème brûlée recipe", "Kate")),
        named("wide", NotchFixture::clip(ClipKind::text, "ＦＵＬＬ width")),
    };
};

} // namespace

TEST_F(NotchModelTest, FiltersByTabTagsAndPhrase)
{
    const QStringList all = {"hello", "link", "menu", "red", "report", "dessert", "wide"};
    struct Case {
        NotchTab tab;
        QString query;
        QStringList expected;
    };
    const Case cases[] = {
        {NotchTab::clipboard, "", all},
        {NotchTab::pinned, "", {"link", "menu"}},
        {NotchTab::notes, "", all},
        // Kinds, in any case.
        {NotchTab::clipboard, "@LINK", {"link"}},
        {NotchTab::clipboard, "@color", {"red"}},
        // "@text" is always the kind, never the application "TextEditor".
        {NotchTab::clipboard, "@text", {"hello", "dessert", "wide"}},
        {NotchTab::clipboard, "@pin", {"link", "menu"}},
        {NotchTab::clipboard, "@image @pin", {"menu"}},
        {NotchTab::clipboard, "@link @image", {}},
        // A lone "@" filters nothing.
        {NotchTab::clipboard, "@", all},
        {NotchTab::clipboard, " @  ", all},
        // Part of a source application's name; clips without one never match.
        {NotchTab::clipboard, "@safari", {"link"}},
        {NotchTab::clipboard, "@FIRE", {"hello"}},
        {NotchTab::clipboard, "@edit", {"report"}},
        {NotchTab::clipboard, "@nosuchapp", {}},
        // The other words form one phrase, however many spaces part them.
        {NotchTab::clipboard, "hello   world", {"hello"}},
        {NotchTab::clipboard, "world hello", {}},
        // The phrase is looked for in all the fields joined, across their joints.
        {NotchTab::clipboard, "world FIRE", {"hello"}},
        {NotchTab::clipboard, "recipe kate", {"dessert"}},
        {NotchTab::clipboard, "recipekate", {}},
        // Case, accents and character width are ignored, on both sides.
        {NotchTab::clipboard, "CAFE", {"menu"}},
        {NotchTab::clipboard, "creme brulee", {"dessert"}},
        {NotchTab::clipboard, "brûlée", {"dessert"}},
        {NotchTab::clipboard, "full", {"wide"}},
        {NotchTab::clipboard, "report.pdf", {"report"}},
        // Tags and terms together, in any order.
        {NotchTab::clipboard, "menu @pin", {"menu"}},
        {NotchTab::clipboard, "@pin hello", {}},
        {NotchTab::pinned, "hello", {}},
        {NotchTab::pinned, "@safari", {"link"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shown(c.tab, c.query), c.expected)
            << NotchTabs::rawValue(c.tab).toStdString() << " '" << c.query.toStdString() << "'";
    }
}

// Typing on searches only among the last finds; whatever changed in the list since (a
// clip edited in place, one added) is found all the same, and a shorter phrase widens
// the search again.
TEST_F(NotchModelTest, TypingOnFindsWhatTheListHoldsNow)
{
    QList<ClipItem> list = items;
    const auto names = [&](const QString& query) {
        model->setQuery(query);
        QStringList found;
        for (const ClipItem& item : model->filteredItems(list))
            found.append(nameOf.value(item.id, item.text.value_or(QString())));
        return found;
    };
    EXPECT_EQ(names("rec"), QStringList({"dessert"}));
    list[0].text = QStringLiteral("Recipe for bread");
    EXPECT_EQ(names("reci"), QStringList({"hello", "dessert"}));
    list.prepend(NotchFixture::clip(ClipKind::text, "A recipe card"));
    EXPECT_EQ(names("recip"), QStringList({"A recipe card", "hello", "dessert"}));
    EXPECT_EQ(
        names("r"), QStringList({"A recipe card", "hello", "link", "menu", "report", "dessert"}));
    // Another tag or tab is searched anew.
    EXPECT_EQ(names("r @text"), QStringList({"A recipe card", "hello", "dessert"}));
    model->setTab(NotchTab::pinned);
    EXPECT_EQ(names("r @text"), QStringList());
    model->setTab(NotchTab::clipboard);
    EXPECT_EQ(names("r @link"), QStringList({"link"}));
}

TEST_F(NotchModelTest, SearchKeysAreMadeOncePerClipAndShareTheTextWherePossible)
{
    ClipSearchIndex& index = model->searchIndex();
    ClipItem plain = NotchFixture::clip(ClipKind::text, "Plain ASCII text");
    ClipItem folded = NotchFixture::clip(ClipKind::text, "straße");
    ClipItem accented = NotchFixture::clip(ClipKind::text, "Crème brûlée");
    ClipItem mixed = NotchFixture::clip(ClipKind::text, "Mixed Case");
    ClipItem titled = NotchFixture::clip(ClipKind::text, "b c", "Kate");
    titled.title = "a";
    index.sync({plain, folded, accented, mixed, titled});
    ASSERT_EQ(index.size(), 5);
    // Plain ASCII, and a text that folding leaves as it is, are their own keys, not a
    // second copy; only a text that folding changes has a key of its own.
    EXPECT_TRUE(index.keys(plain.id).value(0).isSharedWith(*plain.text));
    EXPECT_TRUE(index.keys(folded.id).value(0).isSharedWith(*folded.text));
    EXPECT_EQ(index.keys(accented.id), QStringList{"creme brulee"});
    // Matched alike, whatever the case of either.
    EXPECT_TRUE(index.contains(plain, "ascii text"));
    EXPECT_FALSE(index.contains(plain, "ascii  text"));
    EXPECT_TRUE(index.contains(accented, "me bru"));
    // A phrase may run through a short field into the next ones.
    EXPECT_TRUE(index.contains(titled, "a b c kate"));
    EXPECT_FALSE(index.contains(titled, "a b c kate x"));

    // A field that changes (a title given, text recognised) is keyed again; clips that
    // left the history lose their keys.
    mixed.title = "Renamed";
    index.sync({mixed, titled});
    EXPECT_EQ(index.size(), 2);
    EXPECT_TRUE(index.keys(plain.id).isEmpty());
    EXPECT_TRUE(index.contains(mixed, "renamed mixed"));

    // An empty field is a field: given or taken away, the clip is keyed again.
    mixed.title = std::nullopt;
    index.sync({mixed, titled});
    const qsizetype untitled = index.keys(mixed.id).size();
    for (const auto& [title, keys] : std::initializer_list<std::pair<std::optional<QString>, int>>{
             {QString(""), 1}, {std::nullopt, 0}, {QString("x"), 1}, {QString(""), 1}}) {
        mixed.title = title;
        index.sync({mixed, titled});
        EXPECT_EQ(index.keys(mixed.id).size(), untitled + keys)
            << title.value_or("(none)").toStdString();
    }
    EXPECT_FALSE(index.contains(mixed, "x mixed"));
}

TEST_F(NotchModelTest, ALongTextIsSearchedFoldedWithoutAFoldedCopy)
{
    // Characters of many scripts whose folded forms are their own: a long text of them
    // is folded as it is searched, and what it matches is what its whole folded form
    // holds, at once and with no key made in the background.
    const QString unit = QString::fromUtf8(
        "Dòng dài Ｅe\u0301 ﬁ Ǆ Straße Σοφία Привет 東京 한국어 tiếng Việt ½; ");
    QString text = unit.repeated(ClipSearchIndex::kBackgroundChars / unit.size() + 1);
    // A phrase across the point where the search folds its next stretch.
    text.insert(64 * 1024 - 3, QStringLiteral(" Needle Phrase "));
    ClipItem big = NotchFixture::clip(ClipKind::text, text);
    big.title = QString::fromUtf8("Ωmega");
    ClipSearchIndex& index = model->searchIndex();
    QSignalSpy arrived(model.get(), &NotchModel::searchKeysArrived);
    index.sync({big});
    EXPECT_EQ(index.keys(big.id).value(1), ClipSearchIndex::folded(text));
    for (const char* phrase : {"needle phrase", "dong dai ee fi dz straße σοφια привет",
             "tieng viet 1⁄2; dong", "ωmega dong dai"})
        EXPECT_TRUE(index.contains(big, QString::fromUtf8(phrase))) << phrase;
    for (const char* phrase : {"dòng", "needle  phrase", "ωmega dong daj", "σοφία"})
        EXPECT_FALSE(index.contains(big, QString::fromUtf8(phrase))) << phrase;
    QCoreApplication::processEvents();
    EXPECT_EQ(arrived.count(), 0);
}

TEST_F(NotchModelTest, ALongTextOutsideTheBasicPlaneIsKeyedInTheBackground)
{
    QString text(ClipSearchIndex::kBackgroundChars, u'x');
    text += QString::fromUtf8(" Crème brûlée 𝐀");
    const ClipItem big = NotchFixture::clip(ClipKind::text, text);
    ClipSearchIndex& index = model->searchIndex();
    QSignalSpy arrived(model.get(), &NotchModel::searchKeysArrived);
    index.sync({big});
    // Meanwhile the text is looked through ignoring case only.
    EXPECT_TRUE(index.contains(big, "crème"));
    EXPECT_FALSE(index.contains(big, "creme"));
    const ClipSearchIndex::Snapshot before = index.snapshot({big}, "creme");
    ASSERT_TRUE(arrived.wait(10000));
    EXPECT_TRUE(index.contains(big, "creme brulee a"));
    EXPECT_FALSE(index.contains(big, "crème"));
    // A snapshot taken earlier, which a worker may be searching, keeps the keys it had;
    // a new one has the key that arrived.
    EXPECT_TRUE(before.contains(0, "crème"));
    EXPECT_FALSE(before.contains(0, "creme"));
    EXPECT_TRUE(index.snapshot({big}, "creme").contains(0, "creme brulee a"));
    EXPECT_EQ(index.keys(big.id).value(0).right(14), "creme brulee a");

    // The key of a Latin text is held one byte a character; one of another script keeps
    // its characters. Both are still found across the joint with the title.
    ClipItem titled = NotchFixture::clip(ClipKind::text, text);
    titled.title = QString::fromUtf8("Ωmega");
    ClipItem greek = NotchFixture::clip(ClipKind::text, QString::fromUtf8("Σοφία ") + text);
    index.sync({titled, greek});
    ASSERT_TRUE(waitUntil([&] { return arrived.count() == 3; }, 10000));
    EXPECT_TRUE(index.contains(titled, QString::fromUtf8("ωmega xx")));
    EXPECT_FALSE(index.contains(titled, QString::fromUtf8("ωmega xy")));
    EXPECT_TRUE(index.contains(greek, QString::fromUtf8("σοφια xx")));
    EXPECT_FALSE(index.contains(greek, QString::fromUtf8("σοφία")));
}

TEST_F(NotchModelTest, ALongHistoryIsKeyedOnAWorkerAndSearchedCorrectlyMeanwhile)
{
    QList<ClipItem> items;
    for (int i = 0; i < ClipSearchIndex::kBackgroundClips + 50; ++i)
        items.append(NotchFixture::clip(ClipKind::text, QString("Crème %1").arg(i), "Kate"));
    // A long text of many scripts is folded at once there, not by a job of its own.
    QString big(ClipSearchIndex::kBackgroundChars, u'x');
    big += QString::fromUtf8(" Brûlée 𝐀");
    items[7].text = big;
    ClipSearchIndex& index = model->searchIndex();
    QSignalSpy arrived(model.get(), &NotchModel::searchKeysArrived);

    index.syncInBackground(items);
    EXPECT_EQ(index.size(), 0);
    ASSERT_TRUE(arrived.wait(10000));
    EXPECT_EQ(index.size(), items.size());
    EXPECT_EQ(index.keys(items[3].id), QStringList({"creme 3", "Kate"}));
    EXPECT_EQ(index.keys(items[7].id).value(0).right(8), "brulee a");
    const ClipSearchIndex::Snapshot keys = index.snapshot(items, "brulee");
    EXPECT_TRUE(keys.contains(7, "brulee a kate"));
    EXPECT_FALSE(keys.contains(6, "brulee"));
    EXPECT_TRUE(keys.appContains(6, "kat"));
    // The same list again needs nothing more.
    index.syncInBackground(items);
    QCoreApplication::processEvents();
    EXPECT_EQ(arrived.count(), 1);

    // A search before the keys of a much changed list arrive keys it on the spot; the
    // keys made meanwhile on the worker are then not taken in over them.
    items.removeAt(3);
    for (qsizetype i = 0; i <= ClipSearchIndex::kFewChanges; ++i)
        items[i].title = "Renamed";
    index.syncInBackground(items);
    EXPECT_TRUE(index.keying(items));
    const ClipSearchIndex::Snapshot now = index.snapshot(items, "renamed");
    EXPECT_EQ(now.size(), items.size());
    EXPECT_TRUE(now.contains(0, "renamed creme 0"));
    EXPECT_EQ(index.size(), items.size());
    model->setQuery("creme 4");
    EXPECT_EQ(model->filteredItems(items).size(), 111);
}

// A list of many thousand files is joined and keyed on a worker; until its key arrives
// the list is searched as it is, with the same finds.
TEST_F(NotchModelTest, ALongFileListIsFoundBeforeAndAfterItsKeyArrives)
{
    QStringList plain;
    QStringList accented;
    for (int i = 0; i < 20000; ++i) {
        plain.append(QString("/home/user/Photos/IMG_%1.JPG").arg(i));
        accented.append(QString("/home/user/Crème/ảnh %1.png").arg(i));
    }
    ClipItem ascii = NotchFixture::clip(ClipKind::file, "/x", "Files");
    ascii.filePaths = plain;
    ClipItem folded = NotchFixture::clip(ClipKind::file, "/y", "Files");
    folded.filePaths = accented;
    ClipSearchIndex& index = model->searchIndex();
    QSignalSpy arrived(&index, &ClipSearchIndex::keysArrived);
    index.sync({ascii, folded});
    for (const bool keyed : {false, true}) {
        SCOPED_TRACE(keyed ? "keyed" : "being keyed");
        if (keyed) {
            ASSERT_TRUE(waitUntil([&] { return arrived.count() == 2; }, 10000));
        }
        EXPECT_TRUE(index.contains(ascii, "img_12345.jpg /home"));
        EXPECT_TRUE(index.contains(folded, "creme/anh 19999.png files"));
        EXPECT_FALSE(index.contains(ascii, "img_20000"));
        EXPECT_FALSE(index.contains(folded, "crème"));
        const ClipSearchIndex::Snapshot keys = index.snapshot({ascii, folded}, "anh 7");
        EXPECT_TRUE(keys.contains(1, "anh 7"));
        EXPECT_FALSE(keys.contains(0, "anh 7"));
        EXPECT_EQ(index.keys(ascii.id).value(0), plain.join(u' '));
        EXPECT_EQ(index.keys(folded.id).value(0).left(20), "/home/user/creme/anh");
    }
}

// A copy put on top of a long history (the oldest dropped, or an earlier entry moved up),
// a clip renamed or removed: only those clips are keyed, on the spot, and the keys stay in
// the list's order.
TEST_F(NotchModelTest, AFewChangesToALongHistoryAreKeyedOnTheSpot)
{
    QList<ClipItem> items;
    for (int i = 0; i < ClipSearchIndex::kBackgroundClips + 50; ++i)
        items.append(NotchFixture::clip(ClipKind::text, QString("Crème %1").arg(i), "Kate"));
    ClipSearchIndex& index = model->searchIndex();
    index.sync(items);

    const auto rowsWith = [&](const QString& phrase) {
        const ClipSearchIndex::Snapshot keys = index.snapshot(items, phrase);
        QList<qsizetype> rows;
        for (qsizetype row = 0; row < keys.size(); ++row) {
            if (keys.contains(row, phrase))
                rows.append(row);
        }
        return rows;
    };
    const QUuid oldest = items.last().id;
    const QUuid moved = items[500].id;
    struct Change {
        const char* what;
        std::function<void()> make;
        QString phrase;
        QList<qsizetype> rows;
    };
    const QList<Change> changes = {
        {"a new copy on top, the oldest dropped",
            [&] {
                items.prepend(NotchFixture::clip(ClipKind::text, "Phở bò", "Kate"));
                items.removeLast();
            },
            "pho bo", {0}},
        {"an earlier copy merged on top", [&] { items.prepend(items.takeAt(501)); }, "creme 500",
            {0}},
        {"renamed in place",
            [&] {
                items[7].title = "Thư gửi";
                items.removeAt(20);
            },
            "thu gui", {7}},
        {"two copies in a row",
            [&] {
                items.prepend(NotchFixture::clip(ClipKind::text, "second"));
                items.prepend(NotchFixture::clip(ClipKind::text, "first"));
            },
            "first", {0}},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        const quint64 generation = index.generation();
        change.make();
        index.syncInBackground(items);
        EXPECT_FALSE(index.keying(items));
        EXPECT_GT(index.generation(), generation);
        EXPECT_EQ(index.size(), items.size());
        EXPECT_EQ(rowsWith(change.phrase), change.rows);
        // Every other clip still at its row.
        EXPECT_EQ(rowsWith("creme 1999"),
            QList<qsizetype>{items.indexOf(*std::find_if(items.cbegin(), items.cend(),
                [](const ClipItem& c) { return c.text == "Crème 1999"; }))});
    }
    EXPECT_TRUE(index.keys(oldest).isEmpty());
    EXPECT_EQ(index.keys(moved), QStringList({"creme 500", "Kate"}));
    EXPECT_TRUE(index.keys(items[22].id).value(0).startsWith("creme"));
    // The same list again changes nothing.
    const quint64 generation = index.generation();
    index.syncInBackground(items);
    EXPECT_EQ(index.generation(), generation);
}

TEST_F(NotchModelTest, ATextPutAsideIsSearchedInItsFileOnAWorker)
{
    QTemporaryDir dir;
    const auto aside = [&](const QString& whole) {
        ClipItem item = NotchFixture::clip(ClipKind::text, ClipItem::heldStart(whole), "Kate");
        const QString path = dir.filePath(ClipItem::textDigest(whole) + ".txt");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(whole.toUtf8());
        item.aside = TextAside{.path = path,
            .characters = int(whole.size()),
            .length = whole.size(),
            .end = whole.right(256)};
        return item;
    };
    const QString filler = QString::fromUtf8("dòng tiếng Việt ").repeated(1000);
    const ClipItem first = aside(filler + QString::fromUtf8(" Crème Brûlée at the end"));
    const ClipItem second = aside(filler + " plain tail");
    ClipSearchIndex& index = model->searchIndex();
    QSignalSpy arrived(model.get(), &NotchModel::searchKeysArrived);
    index.sync({first, second});

    // The start is known at once; the rest arrives from the files.
    EXPECT_TRUE(index.contains(first, "dong tieng viet"));
    EXPECT_FALSE(index.contains(first, "creme brulee"));
    ASSERT_TRUE(arrived.wait(10000));
    EXPECT_TRUE(index.contains(first, "creme brulee"));
    EXPECT_FALSE(index.contains(second, "creme brulee"));
    // Across the joint with the source program, from the end the clip keeps.
    EXPECT_TRUE(index.contains(second, "plain tail kate"));

    // A newer phrase searches the files again.
    EXPECT_FALSE(index.contains(second, "plain tail"));
    ASSERT_TRUE(arrived.wait(10000));
    EXPECT_TRUE(index.contains(second, "plain tail"));
    EXPECT_FALSE(index.contains(first, "plain tail"));
}

TEST_F(NotchModelTest, CollapsedSizeMakesRoomForAPill)
{
    model->setNotchSize({185, 32});
    EXPECT_EQ(model->collapsedSize(), QSizeF(197, 32));
    model->setRecording(true);
    EXPECT_EQ(model->collapsedSize(), QSizeF(387, 32));
    model->setRecording(false);
    model->setMeeting(true);
    EXPECT_EQ(model->collapsedSize(), QSizeF(387, 32));
}

TEST_F(NotchModelTest, ANewerFlashIsNotCutShortByAnOlderTimer)
{
    model->flash("first");
    EXPECT_EQ(model->flash(), "first");
    f.queue.advance(1000);
    model->flash("second");
    // The first message's timer runs out now and leaves the second alone.
    f.queue.advance(NotchModel::kFlashMs - 1000);
    EXPECT_EQ(model->flash(), "second");
    f.queue.advance(1000 - 1);
    EXPECT_EQ(model->flash(), "second");
    f.queue.advance(1);
    EXPECT_FALSE(model->flash());
}

TEST(NotchTab, RawValuesAreTheCaseNamesOnly)
{
    for (NotchTab tab : NotchTabs::allCases())
        EXPECT_EQ(NotchTabs::fromRawValue(NotchTabs::rawValue(tab)), tab);
    EXPECT_EQ(NotchTabs::allCases().size(), 6);
    EXPECT_EQ(NotchTabs::fromRawValue("meeting"), NotchTab::meeting);
    for (const char* other : {"foo", "", "Clipboard", "clipboard ", "pin"})
        EXPECT_FALSE(NotchTabs::fromRawValue(other)) << other;
    EXPECT_EQ(NotchTabs::title(NotchTab::clipboard), "Clipboard");
}

TEST(ClipSearchIndex, FoldsLongAccentedTextsInTimeThatGrowsWithTheirLength)
{
    // Accents everywhere, marks after plain letters, compatibility forms, and a piece
    // outside the basic plane: folded alike wherever they fall in a long text.
    const QString unit = QString::fromUtf8("Dòng dài Ｅe\u0301 ﬁ Ǆ 𝐀x; ");
    EXPECT_EQ(ClipSearchIndex::folded(unit), QString::fromUtf8("dong dai ee fi dz ax; "));
    // Two megabytes with an accent every few characters: folding the whole text at once
    // took minutes.
    const QString text = unit.repeated(2 * 1024 * 1024 / unit.size());
    QElapsedTimer clock;
    clock.start();
    const QString key = ClipSearchIndex::folded(text);
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(key, ClipSearchIndex::folded(unit).repeated(text.size() / unit.size()));
}
