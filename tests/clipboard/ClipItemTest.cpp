#include "clipboard/ClipItem.h"

#include "clipboard/QtPrinters.h"
#include "support/SessionRegion.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTextBoundaryFinder>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace
{

ClipItem textClip(const QString& text, ClipKind kind = ClipKind::text)
{
    return ClipItem{.id = QUuid::createUuid(),
        .kind = kind,
        .text = text,
        .date = QDateTime::currentDateTimeUtc(),
        .byteSize = text.toUtf8().size()};
}

ClipItem imageClip(std::optional<QString> file, qint64 size, std::optional<QString> ocr = {})
{
    return ClipItem{.id = QUuid::createUuid(),
        .kind = ClipKind::image,
        .imageFile = file,
        .ocrText = ocr,
        .date = QDateTime::currentDateTimeUtc(),
        .byteSize = size};
}

ClipItem fileClip(std::optional<QStringList> paths, qint64 size = 0)
{
    return ClipItem{.id = QUuid::createUuid(),
        .kind = ClipKind::file,
        .filePaths = paths,
        .date = QDateTime::currentDateTimeUtc(),
        .byteSize = size};
}

QJsonObject validClipObject()
{
    return QJsonObject{{"id", "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0"}, {"kind", "text"},
        {"text", "hello"}, {"date", "2024-03-05T07:08:09Z"}, {"pinned", false}, {"byteSize", 5},
        {"copyCount", 1}};
}

} // namespace

TEST(ClipItem, DedupeKeyFollowsTheKind)
{
    struct Case {
        ClipItem clip;
        QString key;
    };
    const Case cases[] = {
        {textClip("  hi"), "text:  hi"},
        {textClip("hi"), "text:hi"},
        {textClip("https://a.b", ClipKind::link), "link:https://a.b"},
        {textClip("#fff", ClipKind::color), "color:#fff"},
        {imageClip("0123456789abcdef01234567.png", 420), "img:420:0123456789abcdef01234567.png"},
        {imageClip(std::nullopt, 7), "img:7:"},
        {fileClip(QStringList{"/a/b", "/c"}), "file:/a/b|/c"},
        {fileClip(std::nullopt), "file:"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.clip.dedupeKey(), c.key);

    // The shortcut comparison agrees with the keys, collisions of joined paths included.
    QList<ClipItem> all;
    for (const Case& c : cases)
        all.append(c.clip);
    all.append(fileClip(QStringList{"/a/b|/c"}));
    all.append(textClip("/a/b|/c"));
    all.append(imageClip("0123456789abcdef01234567.png", 421));
    ClipItem noText = textClip("");
    noText.text.reset();
    all.append(noText);
    all.append(textClip(""));
    // Long texts, held whole or put aside, among them one that differs from another only
    // in its middle.
    const QString lines = QStringLiteral("a line of a long text\n").repeated(4000);
    QString middle = lines;
    middle[lines.size() / 2] = u'X';
    for (const QString& whole : {lines, middle}) {
        all.append(textClip(whole));
        ClipItem aside = textClip(ClipItem::heldStart(whole));
        aside.aside = TextAside{.path = "/nowhere/" + ClipItem::textDigest(whole) + ".txt",
            .characters = int(whole.size()),
            .length = whole.size(),
            .end = whole.right(256)};
        all.append(aside);
        EXPECT_TRUE(aside.hasSameKey(textClip(whole)));
    }
    EXPECT_FALSE(all.at(all.size() - 1).hasSameKey(all.at(all.size() - 3)));
    for (const ClipItem& a : all) {
        for (const ClipItem& b : all)
            EXPECT_EQ(a.hasSameKey(b), a.dedupeKey() == b.dedupeKey())
                << a.dedupeKey().toStdString() << " vs " << b.dedupeKey().toStdString();
    }
}

TEST(ClipItem, SearchTextJoinsThePresentFieldsInOrder)
{
    ClipItem clip = textClip("body");
    clip.sourceAppName = "Kate";
    EXPECT_EQ(clip.searchText(), "body Kate");

    ClipItem files = fileClip(QStringList{"/x/a.txt", "/y/b.txt"});
    files.title = "";
    files.sourceAppName = "Files";
    // A present empty title still takes its place.
    EXPECT_EQ(files.searchText(), " /x/a.txt /y/b.txt Files");

    ClipItem image = imageClip("f.png", 1, "recognised");
    image.title = "Shot";
    EXPECT_EQ(image.searchText(), "Shot recognised");
}

TEST(ClipItem, DisplayTextAndSubtitle)
{
    const test::NumberForms numbers;
    EXPECT_EQ(imageClip("f.png", 1).displayText(), "Images");
    EXPECT_EQ(imageClip("f.png", 1, "").displayText(), "Images");
    EXPECT_EQ(imageClip("f.png", 1, "Total 42").displayText(), "Total 42");
    EXPECT_EQ(fileClip(QStringList{"/a/b/report.pdf", "/c/d"}).displayText(), "report.pdf, d");
    EXPECT_EQ(fileClip(std::nullopt).displayText(), "");
    // The views ask for the start of a long list only: whole names, at least as many
    // characters as asked, the same start as the whole text.
    QStringList many;
    for (int i = 0; i < 10000; ++i)
        many.append(QStringLiteral("/home/u/file-%1.txt").arg(i));
    const QString whole = fileClip(many).displayText();
    const QString start = fileClip(many).displayText(40);
    EXPECT_EQ(start, "file-0.txt, file-1.txt, file-2.txt, file-3.txt");
    EXPECT_TRUE(whole.startsWith(start));
    EXPECT_EQ(fileClip(QStringList{"/a/b/report.pdf", "/c/d"}).displayText(2000), "report.pdf, d");
    ClipItem noText = textClip("");
    noText.text.reset();
    EXPECT_EQ(noText.displayText(), "");
    EXPECT_EQ(noText.subtitle(), "0 characters");

    // Characters as people count them, not bytes or code units.
    const ClipItem accented = textClip(QString::fromUtf8("café!"));
    EXPECT_EQ(accented.byteSize, 6);
    EXPECT_EQ(accented.subtitle(), "5 characters");
    EXPECT_EQ(textClip(QString::fromUtf8("👩‍👩‍👧")).subtitle(), "1 character");

    // Long texts are counted in stretches; the count must not change at their cuts, and a
    // text counted before is not miscounted once it has changed.
    const auto graphemes = [](const QString& text) {
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
        int n = 0;
        while (finder.toNextBoundary() > 0)
            ++n;
        return n;
    };
    for (const QString& unit : {QString::fromUtf8("ab\r\ne\u0301 👩‍👩‍👧 \u1100\u1161x"),
             QString::fromUtf8("\r\n\r\rv\u1EC7t "), QString::fromUtf8("\u0301\u200D©a"),
             QStringLiteral("a line of plain text\r\n"),
             QString(301, u'x') + QString::fromUtf8("e\u0301\r\n")}) {
        ClipItem clip = textClip(unit.repeated(3000));
        EXPECT_EQ(clip.subtitle(), QStringLiteral("%1 characters").arg(graphemes(*clip.text)))
            << unit.toStdString();
        clip.text->append(QStringLiteral("zz"));
        EXPECT_EQ(clip.subtitle(), QStringLiteral("%1 characters").arg(graphemes(*clip.text)));
    }

    // Sizes of images and files in decimal units.
    const QString size = imageClip("f.png", 1500000).subtitle();
    EXPECT_TRUE(size.contains("1.5") && size.contains("MB")) << size.toStdString();
}

TEST(ClipItem, KindsHaveRawValuesAndLabels)
{
    QStringList raws;
    QStringList labels;
    for (ClipKind kind : ClipKinds::allCases()) {
        raws.append(ClipKinds::rawValue(kind));
        labels.append(ClipKinds::label(kind));
        EXPECT_EQ(ClipKinds::fromRawValue(ClipKinds::rawValue(kind)), kind);
    }
    EXPECT_EQ(raws, (QStringList{"text", "link", "color", "image", "file"}));
    EXPECT_EQ(labels, (QStringList{"Text", "Links", "Color", "Images", "Files"}));
    EXPECT_FALSE(ClipKinds::fromRawValue("Text"));
}

TEST(ColorFromHex, ReadsHexFormsOnly)
{
    struct Case {
        QString text;
        std::optional<QColor> color;
    };
    const Case cases[] = {
        {"  #FFF\n", QColor(255, 255, 255)},
        {"#1a2B3c", QColor(0x1a, 0x2b, 0x3c)},
        {"1a2B3c", QColor(0x1a, 0x2b, 0x3c)},
        {"#10203080", QColor(0x10, 0x20, 0x30, 128)},
        {"#abc", QColor(0xaa, 0xbb, 0xcc)},
        {"#12345", std::nullopt},
        {"#xyz", std::nullopt},
        {"#1234", std::nullopt},
        {"0xffff", std::nullopt},
        {"+fffff", std::nullopt},
        {"rgb(1, 2, 3)", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto color = colorFromHex(c.text);
        ASSERT_EQ(color.has_value(), c.color.has_value()) << c.text.toStdString();
        if (color) {
            EXPECT_EQ(color->rgba(), c.color->rgba()) << c.text.toStdString();
            EXPECT_EQ(color->spec(), QColor::Rgb);
        }
    }
}

TEST(ClipItemJson, EveryKindRoundTrips)
{
    const QDateTime date(QDate(2024, 3, 5), QTime(7, 8, 9), Qt::UTC);
    ClipItem text = textClip("  spaced text  ");
    text.sourceAppName = "Kate";
    text.sourceBundleID = "kate";
    text.copyCount = 3;
    ClipItem link = textClip("https://example.org/ä?q=1", ClipKind::link);
    link.pinned = true;
    link.title = "Example";
    ClipItem color = textClip("#abcdef", ClipKind::color);
    ClipItem image = imageClip("0123456789abcdef01234567.png", 1234, "Receipt");
    ClipItem files = fileClip(QStringList{"/home/u/a b.txt", "/tmp/ü"}, 99);
    ClipItem emptyFiles = fileClip(QStringList{});
    for (ClipItem clip : {text, link, color, image, files, emptyFiles}) {
        clip.date = date;
        const QJsonObject json = clip.toJson();
        const auto back = ClipItem::fromJson(json);
        ASSERT_TRUE(back) << ClipKinds::rawValue(clip.kind).toStdString();
        EXPECT_EQ(*back, clip);
        EXPECT_EQ(json.value("id").toString(), clip.id.toString(QUuid::WithoutBraces).toUpper());
        EXPECT_EQ(json.value("date").toString(), "2024-03-05T07:08:09Z");
    }
    // Absent fields are left out, not written as null; an empty path list is kept.
    EXPECT_EQ(image.toJson().keys(),
        (QStringList{
            "byteSize", "copyCount", "date", "id", "imageFile", "kind", "ocrText", "pinned"}));
    EXPECT_TRUE(emptyFiles.toJson().value("filePaths").isArray());
}

TEST(ClipItemJson, ClipsReadOneAfterAnotherShareTheirProgramNames)
{
    // Each clip read from an object of its own, as a history file gives them.
    const auto read = [](const QString& app, const QString& bundle) {
        QJsonObject o = validClipObject();
        o.insert("id", QUuid::createUuid().toString(QUuid::WithoutBraces));
        o.insert("sourceAppName", app);
        o.insert("sourceBundleID", bundle);
        const auto clip
            = ClipItem::fromJson(QJsonDocument::fromJson(QJsonDocument(o).toJson()).object());
        EXPECT_TRUE(clip);
        return clip.value_or(ClipItem{});
    };
    const ClipItem first = read("Firefox", "org.mozilla.firefox");
    const ClipItem second = read("Firefox", "org.mozilla.firefox");
    EXPECT_TRUE(second.sourceAppName->isSharedWith(*first.sourceAppName));
    EXPECT_TRUE(second.sourceBundleID->isSharedWith(*first.sourceBundleID));
    // Another program's name is its own, and so is the first's when it comes back.
    const ClipItem other = read("Kate", "org.kde.kate");
    const ClipItem again = read("Firefox", "org.mozilla.firefox");
    EXPECT_EQ(*other.sourceAppName, "Kate");
    EXPECT_EQ(*other.sourceBundleID, "org.kde.kate");
    EXPECT_EQ(*again.sourceAppName, "Firefox");
    EXPECT_EQ(*again.sourceBundleID, "org.mozilla.firefox");
}

TEST(ClipItemJson, FractionsOfASecondAreDropped)
{
    ClipItem clip = textClip("x");
    clip.date = QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5, 678), Qt::UTC);
    const auto back = ClipItem::fromJson(clip.toJson());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->date, QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC));
}

TEST(ClipItemJson, ReadingIsStrict)
{
    ASSERT_TRUE(ClipItem::fromJson(validClipObject()));
    const auto with = [](const char* key, const QJsonValue& value) {
        QJsonObject o = validClipObject();
        if (value.isUndefined())
            o.remove(key);
        else
            o.insert(key, value);
        return o;
    };
    const QJsonObject rejected[] = {
        with("id", QJsonValue::Undefined),
        with("id", "not-a-uuid"),
        with("kind", QJsonValue::Undefined),
        with("kind", "video"),
        with("kind", "Text"),
        with("date", QJsonValue::Undefined),
        with("date", "2024-03-05T07:08:09"),
        with("date", 12345),
        with("pinned", QJsonValue::Undefined),
        with("pinned", "false"),
        with("byteSize", QJsonValue::Undefined),
        with("byteSize", 1.5),
        with("copyCount", QJsonValue::Undefined),
        with("copyCount", "1"),
        with("text", 5),
        with("filePaths", "/a"),
        with("filePaths", QJsonArray{"/a", 1}),
    };
    for (const QJsonObject& o : rejected)
        EXPECT_FALSE(ClipItem::fromJson(o))
            << QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString();

    // Null optional fields are absent, unknown keys are ignored, offsets are understood.
    const auto lenient = ClipItem::fromJson(with("text", QJsonValue::Null));
    ASSERT_TRUE(lenient);
    EXPECT_FALSE(lenient->text);
    QJsonObject extra = with("date", "2024-03-05T09:08:09+02:00");
    extra.insert("futureKey", QJsonArray{1, 2});
    const auto withExtra = ClipItem::fromJson(extra);
    ASSERT_TRUE(withExtra);
    EXPECT_EQ(withExtra->date, QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9), Qt::UTC));
}

namespace
{
// Counts the values alive, to see when the last holder frees one.
struct Counted {
    static inline std::atomic<int> alive = 0;
    int n = 0;
    explicit Counted(int v)
        : n(v)
    {
        ++alive;
    }
    Counted(const Counted& other)
        : n(other.n)
    {
        ++alive;
    }
    ~Counted() { --alive; }
    bool operator==(const Counted& other) const { return n == other.n; }
};
} // namespace

TEST(SharedValue, CopiesShareOneValueThatTheLastHolderFrees)
{
    {
        SharedValue<Counted> a{Counted(7)};
        ASSERT_EQ(Counted::alive, 1);
        SharedValue<Counted> b = a;
        EXPECT_EQ(&*b, &*a);
        SharedValue<Counted> moved = std::move(b);
        EXPECT_FALSE(b.has_value());
        EXPECT_EQ(&*moved, &*a);
        // Assigned from itself and from a copy of itself: still held.
        moved = moved;
        moved = a;
        a.reset();
        EXPECT_FALSE(a.has_value());
        ASSERT_TRUE(moved.has_value());
        EXPECT_EQ(moved->n, 7);
        EXPECT_EQ(Counted::alive, 1);
        // Replaced: the value held before goes with its last holder.
        moved = SharedValue<Counted>(Counted(8));
        EXPECT_EQ(Counted::alive, 1);
        EXPECT_EQ(moved->n, 8);
        EXPECT_TRUE(moved == std::optional<Counted>(Counted(8)));
        EXPECT_FALSE(moved == std::optional<Counted>());
        EXPECT_TRUE(SharedValue<Counted>() == std::optional<Counted>());
    }
    EXPECT_EQ(Counted::alive, 0);

    // Copies taken and dropped on several threads at once free the value exactly once.
    {
        SharedValue<Counted> shared{Counted(1)};
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([shared] {
                for (int i = 0; i < 10000; ++i) {
                    SharedValue<Counted> copy = shared;
                    SharedValue<Counted> other = std::move(copy);
                    other.reset();
                }
            });
        }
        for (auto& thread : threads)
            thread.join();
        EXPECT_EQ(Counted::alive, 1);
    }
    EXPECT_EQ(Counted::alive, 0);
}
