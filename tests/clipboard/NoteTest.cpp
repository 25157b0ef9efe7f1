#include "clipboard/Note.h"

#include "clipboard/QtPrinters.h"

#include <QJsonDocument>
#include <algorithm>
#include <gtest/gtest.h>

namespace
{

Note noteAt(const QString& body, int minute, bool pinned = false)
{
    return Note{QUuid::createUuid(), body, QDateTime(QDate(2024, 5, 1), QTime(10, minute), Qt::UTC),
        pinned};
}

} // namespace

TEST(Note, TitleAndPreviewComeFromTheNonEmptyLines)
{
    struct Case {
        QString body;
        QString title;
        QString preview;
    };
    const QString hundred(100, u'a');
    const Case cases[] = {
        {"\n\nOnly line", "Only line", ""},
        {hundred, QString(60, u'a'), ""},
        {"\n\r\n\n", "New note", ""},
        {"", "New note", ""},
        {"   \nSecond line", "New note", "Second line"},
        {"\t Title \t\r\nline two\u2028line three\r\n", "Title", "line two line three"},
        {"A\u0085B\u2029C\vD\fE", "A", "B C D E"},
        {"Head\n  indented  \n", "Head", "indented"},
    };
    for (const Case& c : cases) {
        const Note note = noteAt(c.body, 0);
        EXPECT_EQ(note.title(), c.title) << c.body.toStdString();
        EXPECT_EQ(note.preview(), c.preview) << c.body.toStdString();
    }
    // Sixty characters as people count them: a family emoji is one.
    const QString family = QString::fromUtf8("👩‍👩‍👧");
    QString emojis;
    for (int i = 0; i < 61; ++i)
        emojis += family;
    EXPECT_EQ(noteAt(emojis, 0).title(), emojis.left(family.size() * 60));
}

TEST(Note, ListingPutsPinnedFirstThenNewest)
{
    const QList<Note> stored = {noteAt("old", 1), noteAt("pinned old", 2, true), noteAt("new", 5),
        noteAt("pinned new", 4, true), noteAt("mid", 3)};
    QList<Note> sorted = stored;
    std::stable_sort(sorted.begin(), sorted.end(),
        [](const Note& a, const Note& b) { return a.isOrderedBefore(b); });
    QStringList bodies;
    for (const Note& n : sorted)
        bodies.append(n.body);
    EXPECT_EQ(bodies, (QStringList{"pinned new", "pinned old", "new", "mid", "old"}));

    // Equal notes keep their stored order.
    const Note a = noteAt("a", 1);
    Note b = a;
    b.body = "b";
    EXPECT_FALSE(a.isOrderedBefore(b));
    EXPECT_FALSE(b.isOrderedBefore(a));
}

TEST(NoteJson, RoundTripsAndReadsStrictly)
{
    Note note = noteAt("line one\nline two", 7, true);
    note.updated = note.updated.addMSecs(250);
    const QJsonObject json = note.toJson();
    EXPECT_EQ(json.value("updated").toString(), "2024-05-01T10:07:00Z");
    EXPECT_EQ(json.value("id").toString(), note.id.toString(QUuid::WithoutBraces).toUpper());
    const auto back = Note::fromJson(json);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->body, note.body);
    EXPECT_TRUE(back->pinned);
    EXPECT_EQ(back->updated, note.updated.addMSecs(-250));

    for (const char* key : {"id", "body", "updated", "pinned"}) {
        QJsonObject missing = json;
        missing.remove(key);
        EXPECT_FALSE(Note::fromJson(missing)) << key;
        QJsonObject wrongType = json;
        wrongType.insert(key, QJsonValue::Null);
        EXPECT_FALSE(Note::fromJson(wrongType)) << key;
    }
}

TEST(Note, MakeGivesAFreshUnpinnedNoteDatedNow)
{
    const QDateTime before = QDateTime::currentDateTimeUtc();
    const Note a = Note::make("x");
    const Note b = Note::make("x");
    EXPECT_NE(a.id, b.id);
    EXPECT_FALSE(a.pinned);
    EXPECT_EQ(a.body, "x");
    EXPECT_GE(a.updated, before);
}
