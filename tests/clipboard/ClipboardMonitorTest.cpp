#include "clipboard/ClipboardMonitor.h"

#include "clipboard/ClipboardStore.h"
#include "clipboard/Pasteboard.h"
#include "core/AppSettings.h"
#include "platform/ClipboardReader.h"
#include "support/TestSupport.h"
#include "support/fake/FakeFrontApplication.h"

#include <QBuffer>
#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QUrl>
#include <gtest/gtest.h>
#include <utility>

namespace
{

// Reports changes like X with XFixes and serves whatever the test puts in `content`: on
// demand, and at each change once asked to read each one.
class ScriptedReader : public ClipboardReader
{
public:
    bool reportsChanges() const override { return true; }
    void read(Choose choose, QObject*, Done done) override
    {
        serve(std::move(choose), std::move(done));
    }
    bool readEachChange(Choose choose) override
    {
        eachChange = std::move(choose);
        return true;
    }
    void reportCopy()
    {
        emit changed();
        if (eachChange)
            serve(eachChange,
                [this](const std::optional<ClipboardContent>& read) { emit changeRead(read); });
    }
    // Ends the read that was held, as a large copy's read ends long after it began.
    void finishRead() { std::exchange(held, nullptr)(); }

    std::optional<ClipboardContent> content;
    int reads = 0;
    bool holdReads = false;
    std::function<void()> held;
    Choose eachChange;

private:
    void serve(Choose choose, Done done)
    {
        ++reads;
        auto serve = [content = content, choose = std::move(choose), done = std::move(done)] {
            if (!content) {
                done(std::nullopt);
                return;
            }
            ClipboardContent read;
            read.offered = content->offered;
            read.owner = content->owner;
            for (QString next = choose(read); !next.isEmpty(); next = choose(read))
                read.data.insert(next, content->data.value(next));
            if (read.data.contains("UTF8_STRING"))
                read.text = QString::fromUtf8(read.data.take("UTF8_STRING"));
            done(read);
        };
        if (holdReads)
            held = std::move(serve);
        else
            serve();
    }
};

QByteArray pngBytes(QColor colour)
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A monitor over the application's clipboard with a store of its own, a front application
// the test chooses and a recogniser that only records what it was asked. Other programs'
// copies reach it as Qt sees them, or, with `reported`, through a scripted reader.
class Monitor : public ::testing::Test
{
protected:
    explicit Monitor(bool reported = false)
        : ownPasteboard(reported
                ? std::make_unique<Pasteboard>(QGuiApplication::clipboard(), reader)
                : std::make_unique<Pasteboard>(QGuiApplication::clipboard()))
    {
    }

    struct Request {
        QString path;
        ClipboardMonitor::RecognitionDone done;
    };

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        store = std::make_unique<ClipboardStore>(dir.path(), settings, monitor, pasteboard);
        front.app = FrontApp{"Gedit", 4242, "Text Editor"};
    }

    // Captures and waits until the clip (an image's, in the background) is stored.
    void capture(const QMimeData& data)
    {
        monitor.capture(data);
        ASSERT_TRUE(waitUntil([&] { return !monitor.hasPending(); }));
    }

    ClipItem only() const
    {
        EXPECT_EQ(store->items().size(), 1);
        return store->items().value(0);
    }

    QTemporaryDir dir;
    AppSettings settings{
        std::make_unique<QSettings>(dir.filePath("settings.conf"), QSettings::IniFormat), {}};
    ScriptedReader reader;
    std::unique_ptr<Pasteboard> ownPasteboard;
    Pasteboard& pasteboard = *ownPasteboard;
    FakeFrontApplication front;
    QList<Request> requests;
    std::unique_ptr<ClipboardStore> store;
    ClipboardMonitor monitor{pasteboard, settings, front,
        [this]() -> ClipboardStore& { return *store; },
        [this](const QString& path, ClipboardMonitor::RecognitionDone done) {
            requests.append({path, std::move(done)});
        }};
};

} // namespace

TEST(ClipboardMonitorClassify, TellsColoursLinksAndTexts)
{
    const std::pair<const char*, ClipKind> cases[] = {
        {"#fff", ClipKind::color},
        {"  #FF8800\n", ClipKind::color},
        {"#ff880080", ClipKind::color},
        {"#ffff", ClipKind::text},
        {"ff8800", ClipKind::text},
        {"#ggg", ClipKind::text},
        {"RGBA(1, 2, 3, 0.5)", ClipKind::color},
        {"hsl(", ClipKind::color},
        {"rgb (1, 2, 3)", ClipKind::text},
        {"https://example.com/a?b=c", ClipKind::link},
        {" https://example.com/a \n", ClipKind::link},
        {"HTTP://EXAMPLE.COM", ClipKind::link},
        {"https://example.com more", ClipKind::text},
        {"ftp://files.example.com/x.zip", ClipKind::link},
        {"mailto:someone@example.com", ClipKind::link},
        {"file:///etc/hosts", ClipKind::text},
        {"example.com", ClipKind::text},
        {"https://exa mple.com", ClipKind::text},
        {"https://[::1", ClipKind::text},
        {"xin chào", ClipKind::text},
    };
    for (const auto& [text, kind] : cases)
        EXPECT_EQ(ClipboardMonitor::classify(QString::fromUtf8(text)), kind) << text;
}

// What another program's copy costs to read: the formats asked for, in order, when the
// owner answers each request with the given bytes (formats it offers but the table
// leaves out come back empty).
TEST(ClipboardMonitorFormats, ReadsOnlyWhatTheCaptureNeeds)
{
    struct Case {
        const char* what;
        QStringList offered;
        QHash<QString, QByteArray> answers;
        QStringList expected;
        bool ignoreConcealed = true;
    };
    const QString hint = "x-kde-passwordManagerHint";
    const Case cases[] = {
        {"text, not the picture a word processor adds",
            {"TARGETS", "UTF8_STRING", "STRING", "image/png"}, {{"UTF8_STRING", "hello"}},
            {"UTF8_STRING"}},
        {"blank text, then the picture", {"UTF8_STRING", "image/png"},
            {{"UTF8_STRING", " \n\t"}, {"image/png", "png"}}, {"UTF8_STRING", "image/png"}},
        {"white space beyond ASCII is blank too", {"UTF8_STRING", "image/png"},
            {{"UTF8_STRING", "\u3000\u00a0"}, {"image/png", "png"}}, {"UTF8_STRING", "image/png"}},
        {"local files, not their names as text", {"text/uri-list", "UTF8_STRING", "image/png"},
            {{"text/uri-list", "file:///tmp/a.txt\r\n"}}, {"text/uri-list"}},
        {"web addresses are no files: the text then", {"text/uri-list", "UTF8_STRING"},
            {{"text/uri-list", "https://example.org/\r\n"}, {"UTF8_STRING", "link"}},
            {"text/uri-list", "UTF8_STRING"}},
        {"GNOME's own file list", {"x-special/gnome-copied-files", "UTF8_STRING"},
            {{"x-special/gnome-copied-files", "copy\nfile:///tmp/a"}},
            {"x-special/gnome-copied-files"}},
        {"a concealed copy is not read at all", {"org.nspasteboard.ConcealedType", "UTF8_STRING"},
            {}, {}},
        {"the password hint before the text", {hint, "UTF8_STRING"},
            {{hint, "secret"}, {"UTF8_STRING", "hunter2"}}, {hint, "UTF8_STRING"}},
        {"concealed copies not ignored: read like any other",
            {"org.nspasteboard.ConcealedType", "UTF8_STRING"}, {{"UTF8_STRING", "hunter2"}},
            {"UTF8_STRING"}, false},
        {"nor is the password hint then", {hint, "UTF8_STRING"},
            {{hint, "secret"}, {"UTF8_STRING", "hunter2"}}, {"UTF8_STRING"}, false},
        {"older owners' Latin-1 text", {"STRING", "TEXT"}, {{"STRING", "caf\xe9"}}, {"STRING"}},
        {"a picture in another format", {"image/jpeg", "image/bmp"}, {{"image/jpeg", "jpg"}},
            {"image/jpeg"}},
        {"nothing the history keeps", {"TARGETS", "application/x-private"}, {}, {}},
        // A format missing from the answers is one the owner refuses.
        {"a password hint its owner refuses ends the read", {hint, "UTF8_STRING"}, {}, {hint}},
        {"a text its owner refuses, then the picture", {"UTF8_STRING", "image/png"},
            {{"image/png", "png"}}, {"UTF8_STRING", "image/png"}},
    };
    for (const Case& c : cases) {
        ClipboardContent content{c.offered, {}};
        QStringList asked;
        for (QString next = ClipboardMonitor::nextFormat(content, c.ignoreConcealed);
             !next.isEmpty(); next = ClipboardMonitor::nextFormat(content, c.ignoreConcealed)) {
            ASSERT_LT(asked.size(), 10) << c.what;
            asked.append(next);
            content.data.insert(next, c.answers.value(next));
            if (!c.answers.contains(next))
                content.refused.append(next);
        }
        EXPECT_EQ(asked, c.expected) << c.what;
    }
}

// Another program's copy as the capture reads it: its text as Qt's text, the other
// offered types present, the X protocol's own targets left out.
TEST(ClipboardMonitorFormats, ContentReadsLikeAClipboard)
{
    const auto data = Pasteboard::mimeData(
        {{"TARGETS", "UTF8_STRING", "org.nspasteboard.TransientType", "image/png"},
            {{"UTF8_STRING", {}}}, "xin chào"});
    EXPECT_EQ(data->text(), "xin chào");
    EXPECT_TRUE(data->hasFormat("org.nspasteboard.TransientType"));
    EXPECT_TRUE(data->hasFormat("image/png"));
    EXPECT_FALSE(data->hasFormat("TARGETS"));
    const auto picture = Pasteboard::mimeData({{"image/png"}, {{"image/png", "png"}}});
    EXPECT_FALSE(picture->hasText());
    EXPECT_EQ(picture->data("image/png"), "png");
    // A file list: its bytes as read, its addresses parsed as Qt parses them.
    const QByteArray list = "file:///tmp/a%20b.txt\r\nfile:///tmp/c\r\n";
    const auto files = Pasteboard::mimeData({{"text/uri-list", "text/plain"},
        {{"text/uri-list", list}, {"text/plain", "/tmp/a b.txt"}}});
    EXPECT_EQ(files->data("text/uri-list"), list);
    EXPECT_EQ(files->urls(),
        QList<QUrl>({QUrl::fromLocalFile("/tmp/a b.txt"), QUrl::fromLocalFile("/tmp/c")}));
    EXPECT_TRUE(files->hasUrls());
    EXPECT_EQ(files->text(), "/tmp/a b.txt");
    EXPECT_EQ(files->formats(), QStringList({"text/uri-list", "text/plain"}));
}

TEST_F(Monitor, TakesFilesThenTextThenImagesAndSkipsConcealedContent)
{
    const QString a = dir.filePath("a.txt");
    const QString b = dir.filePath("b.txt");
    for (const auto& [path, bytes] : {std::pair{a, "abc"}, std::pair{b, "hello"}}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    const QByteArray png = pngBytes(Qt::red);
    const auto files = [&](QMimeData* d) {
        d->setUrls({QUrl::fromLocalFile(a), QUrl::fromLocalFile(dir.path()),
            QUrl::fromLocalFile(dir.filePath("missing")), QUrl::fromLocalFile(b)});
    };

    struct Case {
        const char* name;
        std::function<void(QMimeData*)> fill;
        bool ignoreConcealed;
        std::optional<ClipKind> kind;
        std::function<void(const ClipItem&)> check;
    };
    const Case cases[] = {
        {"files with their name and icon",
            [&](QMimeData* d) {
                files(d);
                d->setText("a.txt");
                d->setData("image/png", png);
            },
            true, ClipKind::file,
            [&](const ClipItem& c) {
                EXPECT_EQ(c.filePaths, (QStringList{a, dir.path(), dir.filePath("missing"), b}));
                EXPECT_EQ(c.byteSize, 8); // the folder and the missing file count nothing
            }},
        {"GNOME's file list",
            [&](QMimeData* d) {
                d->setData("x-special/gnome-copied-files",
                    "copy\n" + QUrl::fromLocalFile(b).toEncoded() + "\n");
            },
            true, ClipKind::file,
            [&](const ClipItem& c) { EXPECT_EQ(c.filePaths, QStringList{b}); }},
        {"web addresses are no files",
            [&](QMimeData* d) {
                d->setUrls({QUrl("https://example.com/cat.png")});
                d->setText("https://example.com/cat.png");
                d->setData("image/png", png);
            },
            true, ClipKind::link, {}},
        {"text kept as copied", [&](QMimeData* d) { d->setText("  xin chào  "); }, true,
            ClipKind::text,
            [&](const ClipItem& c) {
                EXPECT_EQ(c.text, "  xin chào  ");
                EXPECT_EQ(c.byteSize, 13);
            }},
        {"text of every UTF-8 length",
            [&](QMimeData* d) { d->setText(QString::fromUtf8("aé中😀") + QChar(0xD800) + u'z'); },
            true, ClipKind::text,
            [&](const ClipItem& c) {
                // 1 + 2 + 3 + 4 bytes, then the lone half as U+FFFD (3) and 1.
                EXPECT_EQ(c.byteSize, 14);
            }},
        {"blank text with an image",
            [&](QMimeData* d) {
                d->setText(" \n\t");
                d->setData("image/png", png);
            },
            true, ClipKind::image,
            [&](const ClipItem& c) {
                EXPECT_EQ(
                    c.byteSize, QFileInfo(store->imagesDirectory() + "/" + *c.imageFile).size());
                EXPECT_FALSE(c.text);
            }},
        {"another image type",
            [&](QMimeData* d) {
                QImage image(4, 4, QImage::Format_RGB32);
                image.fill(Qt::blue);
                QByteArray bmp;
                QBuffer buffer(&bmp);
                buffer.open(QIODevice::WriteOnly);
                image.save(&buffer, "BMP");
                d->setData("image/bmp", bmp);
            },
            true, ClipKind::image, {}},
        {"undecodable image", [&](QMimeData* d) { d->setData("image/png", "not a png"); }, true,
            std::nullopt, {}},
        {"private types only", [&](QMimeData* d) { d->setData("application/x-private", "x"); },
            true, std::nullopt, {}},
        {"password manager",
            [&](QMimeData* d) {
                d->setText("hunter2");
                d->setData("x-kde-passwordManagerHint", "secret");
            },
            true, std::nullopt, {}},
        {"password manager, setting off",
            [&](QMimeData* d) {
                d->setText("#abc");
                d->setData("x-kde-passwordManagerHint", "secret");
            },
            false, ClipKind::color, {}},
        {"concealed marker type",
            [&](QMimeData* d) {
                d->setText("hunter2");
                d->setData("org.nspasteboard.ConcealedType", "");
            },
            true, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store->clearUnpinned();
        settings.setIgnoreConcealed(c.ignoreConcealed);
        QMimeData data;
        c.fill(&data);
        capture(data);
        if (!c.kind) {
            EXPECT_TRUE(store->items().isEmpty());
            continue;
        }
        const ClipItem clip = only();
        EXPECT_EQ(clip.kind, *c.kind);
        EXPECT_EQ(clip.copyCount, 1);
        EXPECT_FALSE(clip.pinned || clip.title || clip.ocrText);
        if (c.check)
            c.check(clip);
    }
}

TEST_F(Monitor, NotesTheFrontApplicationAndSkipsExcludedOnes)
{
    settings.setExcludedBundleIDs({"KeePassXC"});
    QMimeData data;
    data.setText("copied text");

    capture(data);
    EXPECT_EQ(only().sourceAppName, "Text Editor");
    EXPECT_EQ(only().sourceBundleID, "Gedit");

    // Not ours because one of our windows is in front: another program's copy whose
    // owner names nothing is nobody's then.
    store->clearUnpinned();
    front.app = FrontApp{"Velmoratix", QCoreApplication::applicationPid(), "Velmoratix"};
    capture(data);
    EXPECT_EQ(only().sourceAppName, std::nullopt);
    EXPECT_EQ(only().sourceBundleID, std::nullopt);

    store->clearUnpinned();
    front.app.reset();
    capture(data);
    EXPECT_EQ(only().sourceAppName, std::nullopt);
    EXPECT_EQ(only().sourceBundleID, std::nullopt);

    store->clearUnpinned();
    front.app = FrontApp{"KeePassXC", 77, "KeePassXC"};
    data.setData("image/png", pngBytes(Qt::green));
    capture(data);
    EXPECT_TRUE(store->items().isEmpty());
}

TEST_F(Monitor, PollsEachChangeOnceAndNeverWhatWasThereBefore)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText("there before");
    monitor.start();
    // Its next look, from Qt's report or its timer, finds nothing new.
    QCoreApplication::processEvents();
    monitor.poll();
    EXPECT_TRUE(store->items().isEmpty());

    clipboard->setText("first copy");
    ASSERT_TRUE(waitUntil([&] { return !store->items().isEmpty(); }, 2000));
    EXPECT_EQ(only().text, "first copy");

    // Our own write, bracketed, is never seen; nor is it seen again after the pause.
    monitor.pause();
    clipboard->setText("written by us");
    monitor.poll();
    monitor.resume();
    monitor.poll();
    QCoreApplication::processEvents();
    monitor.poll();
    EXPECT_EQ(only().text, "first copy");
    EXPECT_EQ(only().copyCount, 1);

    // A change that makes no clip is consumed all the same.
    auto* blank = new QMimeData;
    blank->setText("   ");
    clipboard->setMimeData(blank);
    monitor.poll();
    clipboard->setText("second copy");
    monitor.poll();
    monitor.poll();
    ASSERT_EQ(store->items().size(), 2);
    EXPECT_EQ(store->items()[0].text, "second copy");
}

TEST_F(Monitor, RecognisedTextLandsInTheMergedClip)
{
    QMimeData data;
    data.setData("image/png", pngBytes(Qt::white));
    capture(data);
    capture(data);

    ASSERT_EQ(requests.size(), 2);
    const ClipItem clip = only();
    EXPECT_EQ(clip.copyCount, 2);
    EXPECT_EQ(requests[0].path, store->imagesDirectory() + "/" + *clip.imageFile);
    EXPECT_EQ(requests[1].path, requests[0].path);

    // Nothing for a failure or an empty text; the later answer replaces the earlier one.
    requests[1].done(std::nullopt);
    requests[0].done(QString());
    EXPECT_EQ(only().ocrText, std::nullopt);
    requests[1].done(QString("first answer"));
    requests[0].done(QString("second answer"));
    EXPECT_EQ(only().ocrText, "second answer");
    // Copied again once its text is in: the merged clip keeps it, and it is not read again.
    capture(data);
    EXPECT_EQ(requests.size(), 2);
    EXPECT_EQ(only().copyCount, 3);
    EXPECT_EQ(only().ocrText, "second answer");
    store->flush();
    QFile saved(dir.filePath("clips.json"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().contains("\"ocrText\":\"second answer\""));

    // A clip removed meanwhile stays removed.
    store->remove(clip);
    requests[0].done(QString("late answer"));
    EXPECT_TRUE(store->items().isEmpty());

    // Recognition switched off: no request.
    settings.setOcrImages(false);
    capture(data);
    EXPECT_EQ(requests.size(), 2);
}

TEST_F(Monitor, AnImageIsWrittenInTheBackgroundAndKeepsItsPlaceInTheHistory)
{
    QMimeData image;
    image.setData("image/png", pngBytes(Qt::magenta));
    QMimeData text;
    text.setText("copied after the image");

    monitor.capture(image);
    monitor.capture(text);
    // Nothing is stored before the image file is: the text waits behind it.
    EXPECT_TRUE(store->items().isEmpty());
    EXPECT_TRUE(monitor.hasPending());
    ASSERT_TRUE(waitUntil([&] { return !monitor.hasPending(); }));
    ASSERT_EQ(store->items().size(), 2);
    EXPECT_EQ(store->items()[0].text, "copied after the image");
    EXPECT_EQ(store->items()[1].kind, ClipKind::image);
    EXPECT_TRUE(QFileInfo::exists(store->imagesDirectory() + "/" + *store->items()[1].imageFile));

    // On quit, an image still being written is stored and saved with its clip.
    image.setData("image/png", pngBytes(Qt::darkCyan));
    monitor.capture(image);
    store->flush();
    EXPECT_FALSE(monitor.hasPending());
    ASSERT_EQ(store->items().size(), 3);
    QFile saved(dir.filePath("clips.json"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().contains(store->items()[0].imageFile->toUtf8()));
}

TEST_F(Monitor, AFileListIsSizedInTheBackgroundAndKeepsItsPlaceInTheHistory)
{
    // A short list, and one long enough to be parsed in the background too.
    QList<QUrl> urls;
    for (const int files : {300, 3000}) {
        SCOPED_TRACE(files);
        store->clearUnpinned();
        QStringList paths;
        urls.clear();
        for (int i = 0; i < files; ++i) {
            paths.append(dir.filePath(QStringLiteral("f%1").arg(i)));
            urls.append(QUrl::fromLocalFile(paths.last()));
            QFile f(paths.last());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("ab");
        }
        // Not a file: counts nothing, and stays in the list.
        paths.append(dir.path());
        urls.append(QUrl::fromLocalFile(dir.path()));
        QMimeData list;
        list.setUrls(urls);
        QMimeData text;
        text.setText("copied after the files");

        monitor.capture(list);
        monitor.capture(text);
        // The main thread has not looked at one file: the text waits behind the list.
        EXPECT_TRUE(store->items().isEmpty());
        ASSERT_TRUE(waitUntil([&] { return !monitor.hasPending(); }));
        ASSERT_EQ(store->items().size(), 2);
        EXPECT_EQ(store->items()[0].text, "copied after the files");
        EXPECT_EQ(store->items()[1].kind, ClipKind::file);
        EXPECT_EQ(store->items()[1].filePaths, paths);
        EXPECT_EQ(store->items()[1].byteSize, 2 * files);
    }

    QMimeData list;
    // On quit, a list still being sized is stored and saved.
    list.setUrls(urls.mid(0, 2));
    monitor.capture(list);
    store->flush();
    EXPECT_FALSE(monitor.hasPending());
    ASSERT_EQ(store->items().size(), 3);
    EXPECT_EQ(store->items()[0].byteSize, 4);
}

// A text of many megabytes is measured on a worker; the copy after it keeps its place.
TEST_F(Monitor, AVeryLongTextIsMeasuredInTheBackground)
{
    const QString whole = QStringLiteral("dòng dài ").repeated(600 * 1024);
    QMimeData big;
    big.setText(whole);
    QMimeData after;
    after.setText("copied after the long text");
    monitor.capture(big);
    monitor.capture(after);
    EXPECT_TRUE(store->items().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return !monitor.hasPending(); }));
    ASSERT_EQ(store->items().size(), 2);
    EXPECT_EQ(store->items()[0].text, "copied after the long text");
    EXPECT_EQ(store->items()[1].byteSize, whole.toUtf8().size());
}

namespace
{

QString readText(Pasteboard& pasteboard)
{
    QString text = "<nothing>";
    pasteboard.read(&Pasteboard::nextTextFormat, nullptr, [&](const QMimeData* data) {
        if (data)
            text = data->text();
    });
    return text;
}

} // namespace

TEST(PasteboardWithReader, CountsEachChangeOnceAndReadsOtherProgramsCopiesThroughTheReader)
{
    ScriptedReader reader;
    Pasteboard pasteboard(QGuiApplication::clipboard(), reader);
    int signalled = 0;
    QObject::connect(&pasteboard, &Pasteboard::changed, [&] { ++signalled; });
    const qint64 start = pasteboard.changeCount();

    // Our own write: counted once, although Qt reports it as well, and read from Qt.
    auto* ours = new QMimeData;
    ours->setText("ours");
    pasteboard.write(ours);
    EXPECT_EQ(pasteboard.changeCount(), start + 1);
    EXPECT_EQ(readText(pasteboard), "ours");
    EXPECT_EQ(reader.reads, 0);

    // Another program's copy: the reader's report counts; Qt's report of the same change,
    // however late, does not.
    reader.content = ClipboardContent{{"TARGETS", "UTF8_STRING"}, {{"UTF8_STRING", "theirs"}}};
    reader.reportCopy();
    QMetaObject::invokeMethod(QGuiApplication::clipboard(), "dataChanged");
    EXPECT_EQ(pasteboard.changeCount(), start + 2);
    EXPECT_EQ(signalled, 2);
    // Qt still holds our text here; the copy is read from its owner all the same.
    EXPECT_EQ(readText(pasteboard), "theirs");
    EXPECT_EQ(reader.reads, 1);

    // The reader finds the clipboard ours again (the copy is gone): nothing to read.
    reader.content.reset();
    EXPECT_EQ(readText(pasteboard), "<nothing>");

    // Emptying the clipboard is a change of ours too.
    pasteboard.write(new QMimeData);
    EXPECT_EQ(pasteboard.changeCount(), start + 3);
}

namespace
{

class ReportedMonitor : public Monitor
{
protected:
    ReportedMonitor()
        : Monitor(true)
    {
    }
    void SetUp() override
    {
        Monitor::SetUp();
        monitor.start();
    }
    // Another program's copy of `text`, offered with `marker` beside it.
    void copyMarked(const QString& text, const QString& marker, const QByteArray& markerValue)
    {
        const int before = reader.reads;
        reader.content = ClipboardContent{{"TARGETS", marker, "UTF8_STRING"},
            {{marker, markerValue}, {"UTF8_STRING", text.toUtf8()}}};
        reader.reportCopy();
        ASSERT_TRUE(waitUntil([&] { return reader.reads > before && !monitor.hasPending(); }));
    }
};

} // namespace

// With concealed copies ignored (the default) a password manager's copy is not kept; with
// the setting off it is kept like any other copy.
TEST_F(ReportedMonitor, ConcealedCopiesFollowTheSetting)
{
    EXPECT_TRUE(settings.ignoreConcealed());
    const std::pair<QString, QByteArray> markers[]
        = {{"org.nspasteboard.ConcealedType", ""}, {"x-kde-passwordManagerHint", "secret"}};
    for (const auto& [marker, value] : markers) {
        SCOPED_TRACE(marker.toStdString());
        for (const bool ignore : {true, false}) {
            store->clearUnpinned();
            settings.setIgnoreConcealed(ignore);
            copyMarked("#c0ffee", marker, value);
            if (ignore) {
                EXPECT_TRUE(store->items().isEmpty());
                continue;
            }
            const ClipItem clip = only();
            EXPECT_EQ(clip.text, "#c0ffee");
            EXPECT_EQ(clip.kind, ClipKind::color);
        }
    }
}

// The copy belongs to the application in front when the copy was reported, however long its
// content takes to read and whatever comes to the front meanwhile.
TEST_F(ReportedMonitor, TheCopysApplicationIsTheOneInFrontAtTheChange)
{
    settings.setExcludedBundleIDs({"KeePassXC"});
    const FrontApp editor{"Gedit", 4242, "Text Editor"};
    const FrontApp passwords{"KeePassXC", 77, "KeePassXC"};
    struct Case {
        const char* what;
        FrontApp atChange;
        FrontApp afterRead;
        std::optional<QString> source;
    };
    const Case cases[] = {
        {"credited to the editor, not to what came after", editor, passwords, "Gedit"},
        {"copied in an excluded application that lost the front meanwhile", passwords, editor,
            std::nullopt},
    };
    reader.holdReads = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        store->clearUnpinned();
        front.app = c.atChange;
        reader.content
            = ClipboardContent{{"TARGETS", "UTF8_STRING"}, {{"UTF8_STRING", "slow copy"}}};
        reader.reportCopy();
        ASSERT_TRUE(waitUntil([&] { return bool(reader.held); }));
        front.app = c.afterRead;
        reader.finishRead();
        ASSERT_TRUE(waitUntil([&] { return !monitor.hasPending(); }));
        if (!c.source) {
            EXPECT_TRUE(store->items().isEmpty());
            continue;
        }
        EXPECT_EQ(only().sourceBundleID, c.source);
        EXPECT_EQ(only().text, "slow copy");
    }
}

// Copies reported one right after the other, before the main thread has run: each is
// recorded, in order, credited to the application in front at its own change, and a large
// one (made into clipboard data on a worker) keeps its place.
TEST_F(ReportedMonitor, EveryCopyOfABurstIsRecordedInOrder)
{
    const FrontApp apps[]
        = {{"Gedit", 1, "Text Editor"}, {"Firefox", 2, "Firefox"}, {"Kate", 3, "Kate"}};
    const QString large = QString(300000, u'x') + QStringLiteral(" large");
    const QString texts[] = {QStringLiteral("first"), large, QStringLiteral("third")};
    for (int i = 0; i < 3; ++i) {
        front.app = apps[i];
        reader.content
            = ClipboardContent{{"TARGETS", "UTF8_STRING"}, {{"UTF8_STRING", texts[i].toUtf8()}}};
        reader.reportCopy();
    }
    // A copy whose content was gone by the time it was read makes no clip.
    reader.content.reset();
    reader.reportCopy();
    ASSERT_TRUE(waitUntil([&] { return store->items().size() == 3 && !monitor.hasPending(); }));
    for (int i = 0; i < 3; ++i) {
        const ClipItem clip = store->items().value(2 - i);
        EXPECT_EQ(clip.text, texts[i]) << i;
        EXPECT_EQ(clip.sourceBundleID, apps[i].id) << i;
    }
}

// A copy is named by the clipboard's owner, not by the window in front: our own writes are
// ours, even with an excluded program in front; another program's copy is never ours, and
// is named by its owner's window where that names a program, else by its process where that
// is an installed application's (a tray program's), else by the program in front unless
// that is this one.
TEST_F(ReportedMonitor, ACopyIsNamedByTheProgramThatOwnsIt)
{
    settings.setExcludedBundleIDs({"KeePassXC", "copyq"});
    front.installed = {"copyq"};
    const FrontApp ours{"Velmoratix", QCoreApplication::applicationPid(), "Velmoratix"};
    const FrontApp passwords{"KeePassXC", 77, "KeePassXC"};
    const FrontApp editor{"Gedit", 4242, "Text Editor"};
    const WindowProgram mousepad{"mousepad", "Mousepad", 31};
    const WindowProgram keepass{"keepassxc", "KeePassXC", 77};
    const WindowProgram trayProgram{"copyq", "copyq", 55, true};
    const WindowProgram copyTool{"xclip", "xclip", 56, true};
    struct Case {
        const char* what;
        FrontApp inFront;
        // Another program's copy, owned by a window naming this; ours when absent.
        std::optional<WindowProgram> owner;
        // The clip's source; no clip when absent.
        std::optional<QString> source;
    };
    const Case cases[] = {
        {"our copy with an excluded program in front", passwords, std::nullopt, "Velmoratix"},
        {"another program's copy while ours is in front", ours, mousepad, "Mousepad"},
        {"an owner naming nothing while ours is in front", ours, WindowProgram{}, ""},
        {"an owner naming nothing: the program in front", editor, WindowProgram{}, "Text Editor"},
        {"an excluded owner behind another program", editor, keepass, std::nullopt},
        {"an excluded tray program while ours is in front", ours, trayProgram, std::nullopt},
        {"an excluded tray program behind another program", editor, trayProgram, std::nullopt},
        {"a copy tool, no application: the program in front", editor, copyTool, "Text Editor"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        store->clearUnpinned();
        front.app = c.inFront;
        const QString text = QString::fromUtf8(c.what);
        if (c.owner) {
            reader.content = ClipboardContent{{"TARGETS", "UTF8_STRING"},
                {{"UTF8_STRING", text.toUtf8()}}, std::nullopt, false, {}, *c.owner};
            reader.reportCopy();
        } else {
            auto* data = new QMimeData;
            data->setText(text);
            pasteboard.write(data);
        }
        if (!c.source) {
            // The next copy is recorded: the one before would have been by then.
            reader.content
                = ClipboardContent{{"TARGETS", "UTF8_STRING"}, {{"UTF8_STRING", "next"}}};
            reader.reportCopy();
            ASSERT_TRUE(waitUntil([&] { return !store->items().isEmpty(); }));
            EXPECT_EQ(only().text, "next");
            continue;
        }
        ASSERT_TRUE(waitUntil([&] { return !store->items().isEmpty() && !monitor.hasPending(); }));
        EXPECT_EQ(only().text, text);
        EXPECT_EQ(only().sourceAppName.value_or(QString()), *c.source);
    }
}

// A copy reported during a pause of ours is never recorded, even when its content comes
// after the pause has closed.
TEST_F(ReportedMonitor, ACopyReportedDuringAPauseIsNotRecorded)
{
    reader.holdReads = true;
    monitor.pause();
    reader.content = ClipboardContent{{"TARGETS", "UTF8_STRING"}, {{"UTF8_STRING", "ours"}}};
    reader.reportCopy();
    monitor.resume();
    reader.finishRead();
    reader.holdReads = false;
    reader.content = ClipboardContent{{"TARGETS", "UTF8_STRING"}, {{"UTF8_STRING", "theirs"}}};
    reader.reportCopy();
    ASSERT_TRUE(waitUntil([&] { return !store->items().isEmpty() && !monitor.hasPending(); }));
    EXPECT_EQ(only().text, "theirs");
}

TEST(PasteboardWithReader, ALargeFileListIsHandedOverAsRead)
{
    ScriptedReader reader;
    Pasteboard pasteboard(QGuiApplication::clipboard(), reader);
    QByteArray list;
    // Over a megabyte.
    for (int i = 0; i < 80000; ++i)
        list += "file:///tmp/f" + QByteArray::number(i) + "\r\n";
    reader.content = ClipboardContent{{"TARGETS", "text/uri-list"}, {{"text/uri-list", list}}};
    reader.reportCopy();

    QObject context;
    std::optional<bool> asRead;
    qsizetype urls = -1;
    const auto chooseAll
        = [](const ClipboardContent& soFar) { return ClipboardMonitor::nextFormat(soFar, true); };
    pasteboard.read(chooseAll, &context, [&](const QMimeData* data) {
        // The bytes themselves, not the list parsed and written out again.
        asRead = data && data->data("text/uri-list").isSharedWith(list);
        urls = data ? data->urls().size() : 0;
    });
    ASSERT_TRUE(waitUntil([&] { return urls >= 0; }));
    EXPECT_EQ(asRead, true);
    EXPECT_EQ(urls, 80000);
}
