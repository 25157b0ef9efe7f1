#include "clipboard/QtPrinters.h"
#include "clipboard/StoreFixture.h"
#include "core/AtomicFile.h"
#include "core/JsonFields.h"
#include "support/BeforeHandOver.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QClipboard>
#include <QColorSpace>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QMimeData>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{

ClipItem clip(ClipKind kind, const QString& content, const QString& source = "Kate")
{
    ClipItem c{.id = QUuid::createUuid(),
        .kind = kind,
        .sourceAppName = source,
        .date = QDateTime::currentDateTimeUtc()};
    if (kind == ClipKind::file)
        c.filePaths = content.split(u',');
    else if (kind == ClipKind::image)
        c.imageFile = content;
    else
        c.text = content;
    c.byteSize = content.size();
    return c;
}

QByteArray imageData(QColor color, const char* format = "PNG")
{
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(color);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return data;
}

QStringList texts(const QList<ClipItem>& items)
{
    QStringList list;
    for (const ClipItem& item : items)
        list.append(item.text.value_or(item.imageFile.value_or("?")));
    return list;
}

QList<ClipItem> storedClips(const StoreFixture& f)
{
    return JsonFields::decodeList<ClipItem>(f.read(f.clipsPath())).value_or(QList<ClipItem>());
}

} // namespace

namespace
{

// Stores image data and waits for the answer from the image writer.
std::optional<ClipboardStore::StoredImage> addImage(ClipboardStore& store, const QByteArray& data)
{
    std::optional<std::optional<ClipboardStore::StoredImage>> answer;
    store.addImage(data, &store, [&](auto stored) { answer = stored; });
    EXPECT_TRUE(waitUntil([&] { return answer.has_value(); }, 10000));
    return answer.value_or(std::nullopt);
}

// Moves the store's clock past every save it may still hold back, then lets the writer
// finish and its reports arrive: whatever the changes so far would save has been saved.
void settle(StoreFixture& f, ClipboardStore& store)
{
    f.queue.advance(StoreFile::kLongestSpacingMs);
    store.flush();
    QCoreApplication::processEvents();
}

} // namespace

TEST(ClipboardStore, MergesRepeatedContentIntoTheEarlierEntry)
{
    struct Case {
        ClipKind kind;
        QString content;
    };
    const Case cases[] = {{ClipKind::text, "hello"}, {ClipKind::link, "https://example.org"},
        {ClipKind::color, "#abc"}, {ClipKind::image, "0123456789abcdef01234567.png"},
        {ClipKind::file, "/a/x.txt,/b/y.txt"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(ClipKinds::rawValue(c.kind).toStdString());
        StoreFixture f;
        auto store = f.clipStore();
        QSignalSpy captured(store.get(), &ClipboardStore::didCapture);

        ClipItem first = clip(c.kind, c.content, "First");
        first.ocrText = "seen before";
        store->add(first);
        store->add(clip(ClipKind::text, "in between"));
        store->togglePin(first.id);
        QList<ClipItem> renamed = store->items();
        renamed[1].title = "Named";
        store->setItems(renamed);

        ClipItem again = clip(c.kind, c.content, "Second");
        again.date = first.date.addSecs(90);
        again.title = "ignored";
        store->add(again);

        ASSERT_EQ(store->items().size(), 2);
        const ClipItem& merged = store->items().first();
        EXPECT_EQ(merged.id, first.id);
        EXPECT_TRUE(merged.pinned);
        EXPECT_EQ(merged.title, "Named");
        EXPECT_EQ(merged.ocrText, "seen before");
        EXPECT_EQ(merged.copyCount, 2);
        EXPECT_EQ(merged.sourceAppName, "Second");
        EXPECT_EQ(merged.date, again.date);
        ASSERT_EQ(captured.count(), 3);
        EXPECT_EQ(captured.last().first().value<ClipItem>(), merged);
    }
}

TEST(ClipboardStore, MergeRulesForTitleTextAndWhiteSpace)
{
    StoreFixture f;
    auto store = f.clipStore();
    store->add(clip(ClipKind::text, "word"));
    store->add(clip(ClipKind::text, "  word"));
    // The same text as a link is other content.
    store->add(clip(ClipKind::link, "word"));
    EXPECT_EQ(store->items().size(), 3);

    // A title the new copy brings is dropped when the earlier entry has none, and new
    // recognised text wins over the old.
    ClipItem image = clip(ClipKind::image, "f.png");
    image.ocrText = "old";
    store->add(image);
    ClipItem again = clip(ClipKind::image, "f.png");
    again.title = "new title";
    again.ocrText = "new";
    store->add(again);
    EXPECT_EQ(store->items().size(), 4);
    EXPECT_FALSE(store->items().first().title);
    EXPECT_EQ(store->items().first().ocrText, "new");

    // Images merge only when size and file agree.
    ClipItem bigger = clip(ClipKind::image, "f.png");
    bigger.byteSize = 999;
    store->add(bigger);
    EXPECT_EQ(store->items().size(), 5);
}

TEST(ClipboardStore, TrimsUnpinnedClipsToTheLimit)
{
    struct Case {
        int limit;
        int pinned;
        int added;
        int keptUnpinned;
    };
    const Case cases[] = {{5, 0, 30, 20}, {300, 25, 320, 300}, {21, 3, 40, 21}, {0, 0, 20, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        StoreFixture f;
        f.settings.setHistoryLimit(c.limit);
        auto store = f.clipStore();
        // Pinned clips first, so they sit at the bottom of the full list.
        for (int i = 0; i < c.pinned; ++i) {
            store->add(clip(ClipKind::text, QStringLiteral("pinned %1").arg(i)));
            store->togglePin(store->items().first().id);
        }
        for (int i = 0; i < c.added; ++i)
            store->add(clip(ClipKind::text, QString::number(i)));
        const auto& items = store->items();
        const qsizetype pinned = std::count_if(
            items.cbegin(), items.cend(), [](const ClipItem& i) { return i.pinned; });
        EXPECT_EQ(pinned, c.pinned);
        EXPECT_EQ(items.size() - pinned, c.keptUnpinned);
        // The newest stay.
        EXPECT_EQ(items.first().text, QString::number(c.added - 1));
    }
}

TEST(ClipboardStore, LowerLimitAppliesAtTheNextAdd)
{
    StoreFixture f;
    auto store = f.clipStore();
    for (int i = 0; i < 30; ++i)
        store->add(clip(ClipKind::text, QString::number(i)));
    f.settings.setHistoryLimit(21);
    EXPECT_EQ(store->items().size(), 30);
    store->add(clip(ClipKind::text, "next"));
    EXPECT_EQ(store->items().size(), 21);
}

TEST(ClipboardStore, UnusableStoredLimitNeverCostsClips)
{
    struct Case {
        QVariant stored;
        int saved;
        int keptAfterAdd;
    };
    // 100 clips under a limit of -5, "abc" or junk once trimmed to 20; 400 clips would
    // fall to the default of 300.
    const Case cases[] = {{-5, 100, 101}, {QStringLiteral("abc"), 100, 101},
        {QByteArray("\x00\xff\x13junk", 8), 100, 101}, {0, 400, 400}, {-5, 10, 11}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.toString().toStdString() + " " + std::to_string(c.saved));
        StoreFixture f;
        f.settings.setHistoryLimit(2000);
        {
            auto store = f.clipStore();
            for (int i = 0; i < c.saved; ++i)
                store->add(clip(ClipKind::text, QString::number(i)));
        }
        f.settings.database().setValue("historyLimit", c.stored);
        f.settings.database().sync();

        AppSettings reread(
            std::make_unique<QSettings>(f.dir.filePath("settings.conf"), QSettings::IniFormat), {});
        EXPECT_EQ(reread.historyLimit(), 300);
        ClipboardStore store(f.dir.path(), reread, f.monitor, f.pasteboard);
        ASSERT_EQ(store.items().size(), c.saved);
        store.add(clip(ClipKind::text, "next"));
        EXPECT_EQ(store.items().size(), c.keptAfterAdd);
        // Only the oldest falls off, and only once the list is past what was kept.
        EXPECT_EQ(store.items().last().text, QString::number(c.saved + 1 - c.keptAfterAdd));

        // A limit chosen again applies as usual.
        reread.setHistoryLimit(50);
        store.add(clip(ClipKind::text, "after"));
        EXPECT_EQ(store.items().size(), std::min(c.keptAfterAdd + 1, 50));
    }
}

// An image copied as a WebP or PNG photo with an Exif orientation is kept upright, as
// the editor opens the same file: red stored at the start of the first row shows at the
// top right once turned a quarter clockwise (orientation 6).
TEST(ClipboardStore, PhotosAreKeptUprightAsTheirExifOrientationSays)
{
    StoreFixture f;
    auto store = f.clipStore();
    QImage sideways(8, 6, QImage::Format_RGB32);
    sideways.fill(Qt::blue);
    sideways.setPixel(0, 0, qRgb(255, 0, 0));
    QTemporaryDir dir;
    for (const char* format : {"webp", "png"}) {
        SCOPED_TRACE(format);
        const QString path = dir.filePath(QStringLiteral("photo.") + format);
        ASSERT_TRUE(saveWithOrientation(sideways, path, 6));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const auto stored = addImage(*store, file.readAll());
        ASSERT_TRUE(stored);
        const QImage kept(store->imagesDirectory() + "/" + stored->fileName);
        ASSERT_EQ(kept.size(), QSize(6, 8));
        EXPECT_EQ(kept.pixelColor(5, 0), QColor(Qt::red));
        EXPECT_EQ(kept.pixelColor(0, 0), QColor(Qt::blue));
    }
}

namespace
{

bool run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
}

// How many pixels of two pictures differ, and by how many levels at most; every pixel
// when their sizes differ.
std::pair<qint64, int> pixelDifference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.isNull())
        return {qint64(std::max(a.width() * a.height(), b.width() * b.height())), 255};
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    qint64 changed = 0;
    int most = 0;
    for (int row = 0; row < x.height(); ++row) {
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row);
            const QRgb q = y.pixel(col, row);
            const int levels
                = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                    std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
            changed += levels > 0;
            most = std::max(most, levels);
        }
    }
    return {changed, most};
}

} // namespace

// A copied picture is kept as it was copied, for it is what the user pastes back: a PNG's
// very bytes, whatever chunks it carries (ImageMagick's gAMA and cHRM, an ICC profile);
// another format's pixels and colour space unchanged, only turned upright, which a PNG
// could not say.
TEST(ClipboardStore, CopiedPicturesAreKeptAsTheyCame)
{
    StoreFixture f;
    auto store = f.clipStore();
    QTemporaryDir dir;
    ASSERT_TRUE(run("convert",
        {"-size", "64x48", "gradient:red-blue", "-swirl", "90", dir.filePath("magick.png")}));
    QImage wide(dir.filePath("magick.png"));
    wide.setColorSpace(QColorSpace::AdobeRgb);
    ASSERT_TRUE(wide.save(dir.filePath("profile.png")));
    for (const char* name : {"magick.png", "profile.png"}) {
        SCOPED_TRACE(name);
        const QByteArray source = f.read(dir.filePath(name));
        const auto stored = addImage(*store, source);
        ASSERT_TRUE(stored);
        const QByteArray kept = f.read(store->imagesDirectory() + "/" + stored->fileName);
        EXPECT_EQ(kept.size(), source.size());
        EXPECT_TRUE(kept == source);
        EXPECT_EQ(pixelDifference(QImage::fromData(kept), QImage::fromData(source)),
            (std::pair<qint64, int>{0, 0}));
        // And pasted back so.
        const ClipItem copied = clip(ClipKind::image, stored->fileName);
        store->add(copied);
        store->copyToPasteboard(copied, false);
        const QMimeData* pasted = QGuiApplication::clipboard()->mimeData();
        ASSERT_TRUE(pasted);
        EXPECT_TRUE(pasted->data("image/png") == source);
        EXPECT_TRUE(pasted->hasImage());
    }

    // A photo in Adobe RGB taken sideways (Exif orientation 6): a quarter turn clockwise.
    const QString photo = dir.filePath("photo.jpg");
    // ImageMagick carries the PNG's profile into the JPEG, which Qt's writer would not.
    ASSERT_TRUE(run("convert", {dir.filePath("profile.png"), "-quality", "95", photo}));
    ASSERT_TRUE(run("exiftool", {"-n", "-Orientation=6", "-overwrite_original", photo}));
    QImageReader reader(photo);
    reader.setAutoTransform(true);
    const QImage upright = reader.read();
    ASSERT_EQ(upright.size(), QSize(48, 64));
    const auto stored = addImage(*store, f.read(photo));
    ASSERT_TRUE(stored);
    const QImage kept(store->imagesDirectory() + "/" + stored->fileName);
    EXPECT_EQ(kept.colorSpace(), QColorSpace(QColorSpace::AdobeRgb));
    EXPECT_EQ(pixelDifference(kept, upright), (std::pair<qint64, int>{0, 0}));
}

TEST(ClipboardStore, ImageFilesAreWrittenOnceAndNamedByContent)
{
    StoreFixture f;
    auto store = f.clipStore();
    const QByteArray png = imageData(Qt::red);
    const auto stored = addImage(*store, png);
    ASSERT_TRUE(stored);
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{24}\\.png$").match(stored->fileName).hasMatch());
    const QString path = store->imagesDirectory() + "/" + stored->fileName;
    const QByteArray written = f.read(path);
    EXPECT_EQ(written.size(), stored->byteSize);
    EXPECT_EQ(
        QString(QCryptographicHash::hash(written, QCryptographicHash::Sha256).toHex().left(24))
            + ".png",
        stored->fileName);
    EXPECT_EQ(QFileInfo(path).permissions() & 0x0777, QFile::ReadUser | QFile::WriteUser);
    EXPECT_EQ(QFileInfo(store->imagesDirectory()).permissions() & 0x0777,
        QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);

    // The same pixels from another format give the same file, which is not touched again.
    // Dated long ago: writing it again would date it now.
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(
            QDateTime::fromSecsSinceEpoch(1'000'000), QFileDevice::FileModificationTime));
    }
    const QDateTime modified = QFileInfo(path).lastModified();
    ASSERT_EQ(modified, QDateTime::fromSecsSinceEpoch(1'000'000));
    const auto fromBmp = addImage(*store, imageData(Qt::red, "BMP"));
    ASSERT_TRUE(fromBmp);
    EXPECT_EQ(fromBmp->fileName, stored->fileName);
    EXPECT_EQ(QFileInfo(path).lastModified(), modified);

    EXPECT_NE(addImage(*store, imageData(Qt::blue))->fileName, stored->fileName);
    // Bytes that do not decode are no picture, whatever they begin with; a good picture
    // after them is stored as usual.
    QByteArray noise(2000, '\0');
    quint32 seed = 99;
    for (char& byte : noise)
        byte = char((seed = seed * 1664525u + 1013904223u) >> 24);
    const QByteArray signature("\x89PNG\r\n\x1a\n");
    const QByteArray green = imageData(Qt::green);
    for (const QByteArray& bad :
        {QByteArray("not an image"), signature + noise, green.left(green.size() / 2), signature}) {
        EXPECT_FALSE(addImage(*store, bad)) << bad.left(16).toHex().constData();
    }
    const auto good = addImage(*store, green);
    ASSERT_TRUE(good);
    EXPECT_EQ(f.read(store->imagesDirectory() + "/" + good->fileName), green);
    // Adding image data adds no clip.
    EXPECT_TRUE(store->items().isEmpty());
}

TEST(ClipboardStore, AnImageWhoseFileWentWhileItWasOnItsWayIsWrittenAgain)
{
    StoreFixture f;
    auto store = f.clipStore();
    const QByteArray red = imageData(Qt::red);
    const auto first = addImage(*store, red);
    ASSERT_TRUE(first);
    const QString path = store->imagesDirectory() + "/" + first->fileName;

    // The writer finds the file there and leaves it; before its answer is handed over,
    // the history drops the earlier clip and its file with it.
    bool removed = false;
    BeforeHandOver removal([&] { removed = QFile::remove(path); });
    std::optional<ClipboardStore::StoredImage> again;
    store->addImage(red, store.get(), [&](auto stored) { again = stored; });
    ASSERT_TRUE(waitUntil([&] { return again.has_value(); }, 10000));
    ASSERT_TRUE(removed);
    EXPECT_EQ(again->fileName, first->fileName);
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(QFileInfo(path).size(), again->byteSize);
}

// A picture the disk has no room for is named at once and waits in memory; the history's
// retry writes it ahead of the list once there is room, and one removed meanwhile never.
// While it waits, the history is saved without it: the clips after it are not held back.
TEST(ClipboardStore, AnImageThatCannotBeWrittenWaitsForTheHistorysNextSave)
{
    StoreFixture f;
    auto store = f.clipStore();
    // Room for the list, none for the pictures.
    AtomicFile::setFault(
        [](const QString& path) { return path.contains(QStringLiteral("/images/")) ? ENOSPC : 0; });
    auto noFaults = qScopeGuard([] { AtomicFile::setFault({}); });
    const QByteArray kept = imageData(Qt::darkGreen);
    const auto waiting = addImage(*store, kept);
    const auto removed = addImage(*store, imageData(Qt::darkRed));
    ASSERT_TRUE(waiting && removed);
    const QString keptPath = store->imagesDirectory() + "/" + waiting->fileName;
    const QString removedPath = store->imagesDirectory() + "/" + removed->fileName;
    EXPECT_FALSE(QFileInfo::exists(keptPath));
    const ClipItem shown = clip(ClipKind::image, waiting->fileName);
    const ClipItem dropped = clip(ClipKind::image, removed->fileName);
    store->add(clip(ClipKind::text, "before"));
    store->add(dropped);
    store->add(shown);
    store->add(clip(ClipKind::text, "after"));
    settle(f, *store);
    EXPECT_TRUE(store->isSaveFailing());
    EXPECT_EQ(texts(storedClips(f)), (QStringList{"after", "before"}));
    store->remove(dropped);

    noFaults.dismiss();
    AtomicFile::setFault({});
    f.queue.advance(StoreFile::kRetryMs);
    store->flush();
    QCoreApplication::processEvents();
    EXPECT_FALSE(store->isSaveFailing());
    QFile file(keptPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), kept);
    EXPECT_FALSE(QFileInfo::exists(removedPath));
    EXPECT_EQ(texts(storedClips(f)), (QStringList{"after", waiting->fileName, "before"}));
}

TEST(ClipboardStore, ImageFilesGoWhenNoClipNamesThem)
{
    StoreFixture f;
    auto store = f.clipStore();
    const auto shared = addImage(*store, imageData(Qt::green));
    const auto alone = addImage(*store, imageData(Qt::yellow));
    const auto pinnedImage = addImage(*store, imageData(Qt::cyan));
    const auto sharedPath = store->imagesDirectory() + "/" + shared->fileName;
    const auto alonePath = store->imagesDirectory() + "/" + alone->fileName;
    const auto pinnedPath = store->imagesDirectory() + "/" + pinnedImage->fileName;

    // Two entries name the shared file (different sizes keep them apart).
    ClipItem a = clip(ClipKind::image, shared->fileName);
    ClipItem b = clip(ClipKind::image, shared->fileName);
    b.byteSize += 1;
    ClipItem c = clip(ClipKind::image, alone->fileName);
    ClipItem p = clip(ClipKind::image, pinnedImage->fileName);
    for (const ClipItem& item : {a, b, c, p})
        store->add(item);
    store->togglePin(p.id);

    store->remove(a);
    EXPECT_TRUE(QFileInfo::exists(sharedPath));
    store->remove(b);
    EXPECT_FALSE(QFileInfo::exists(sharedPath));

    // A clip no longer listed still takes its unused file with it.
    store->remove(c);
    store->add(clip(ClipKind::text, "filler"));
    ClipItem stray = clip(ClipKind::image, alone->fileName);
    f.write(alonePath, "x");
    store->remove(stray);
    EXPECT_FALSE(QFileInfo::exists(alonePath));

    store->clearUnpinned();
    EXPECT_EQ(store->items().size(), 1);
    EXPECT_TRUE(QFileInfo::exists(pinnedPath));

    // Trimming drops the file of the last clip that names it.
    f.settings.setHistoryLimit(5);
    store->togglePin(p.id);
    for (int i = 0; i < 19; ++i)
        store->add(clip(ClipKind::text, QString::number(i)));
    EXPECT_TRUE(QFileInfo::exists(pinnedPath));
    store->add(clip(ClipKind::text, "one more"));
    EXPECT_FALSE(QFileInfo::exists(pinnedPath));

    // Names from the file never reach outside the images folder.
    f.write(f.dir.filePath("keep.txt"), "precious");
    store->remove(clip(ClipKind::image, "../keep.txt"));
    EXPECT_TRUE(QFileInfo::exists(f.dir.filePath("keep.txt")));
}

TEST(ClipboardStore, BurstOfChangesIsOneWriteOfTheLastState)
{
    StoreFixture f;
    auto store = f.clipStore();
    QSignalSpy saved(store.get(), &ClipboardStore::saved);
    for (int i = 0; i < 5; ++i) {
        store->add(clip(ClipKind::text, QString::number(i)));
        f.queue.advance(10);
        ASSERT_EQ(f.queue.pending(), 1);
    }
    store->togglePin(store->items().at(2).id);
    f.queue.advance(StoreFile::kLongestSpacingMs);
    ASSERT_TRUE(waitUntil([&] { return saved.count() > 0; }, 10000));
    // Nothing more arrives once the writer is done.
    settle(f, *store);
    EXPECT_EQ(saved.count(), 1);
    EXPECT_TRUE(saved.first().first().toBool());
    const QList<ClipItem> onDisk = storedClips(f);
    EXPECT_EQ(texts(onDisk), (QStringList{"4", "3", "2", "1", "0"}));
    EXPECT_TRUE(onDisk.at(2).pinned);
    EXPECT_EQ(QFileInfo(f.clipsPath()).permissions() & 0x0777, QFile::ReadUser | QFile::WriteUser);
}

TEST(ClipboardStore, UnknownIdsChangeNothing)
{
    StoreFixture f;
    auto store = f.clipStore();
    QSignalSpy saved(store.get(), &ClipboardStore::saved);
    QSignalSpy changed(store.get(), &ClipboardStore::itemsChanged);
    store->togglePin(QUuid::createUuid());
    store->copyToPasteboard(clip(ClipKind::text, "not listed"), false);
    settle(f, *store);
    EXPECT_EQ(saved.count(), 0);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_FALSE(QFileInfo::exists(f.clipsPath()));
}

TEST(ClipboardStore, ReloadsWhatItSaved)
{
    StoreFixture f;
    QList<ClipItem> before;
    {
        auto store = f.clipStore();
        store->add(clip(ClipKind::file, "/x/a,/y/b"));
        ClipItem image = clip(ClipKind::image, "0123456789abcdef01234567.png");
        image.ocrText = "text";
        store->add(image);
        store->add(clip(ClipKind::link, "https://example.org"));
        store->togglePin(store->items().last().id);
        before = store->items();
        // Leaving the store writes the save that is still waiting.
    }
    auto reloaded = f.clipStore();
    ASSERT_EQ(reloaded->items().size(), before.size());
    for (qsizetype i = 0; i < before.size(); ++i) {
        ClipItem expected = before[i];
        expected.date = expected.date.addMSecs(-expected.date.time().msec());
        EXPECT_EQ(reloaded->items()[i], expected);
    }
}

TEST(ClipboardStore, DamagedFileIsSetAsideAndItsGoodEntriesLoaded)
{
    const QByteArray good = R"({"id":"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0","kind":"text",)"
                            R"("text":"a","date":"2024-03-05T07:08:09Z","pinned":false,)"
                            R"("byteSize":1,"copyCount":1})";
    const QByteArray later = QByteArray(good).replace("0F1E", "2F1E").replace("\"a\"", "\"c\"");
    struct Case {
        QByteArray content;
        QStringList loaded;
        int unreadable;
        // None of the file could be read: the user is told where it was kept.
        bool whole = false;
    };
    const Case cases[] = {
        // A clip without its size, then one of an unknown kind and one with a field of
        // the wrong type: each costs only itself.
        {"[" + good
                + R"(,{"id":"1F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0","kind":"text","text":"b",)"
                  R"("date":"2024-03-05T07:08:09Z","pinned":false,"copyCount":1},)"
                + QByteArray(good).replace("\"text\",", "\"video\",") + ","
                + QByteArray(good).replace("\"pinned\":false", "\"pinned\":\"no\"") + "," + later
                + "]",
            {"a", "c"}, 3},
        {"[" + QByteArray(good).replace(",\"copyCount\":1", "") + "]", {}, 1},
        {"[" + good + ",7,null]", {"a"}, 2},
        // Not a list at all: nothing to load, no entries to count.
        {"{\"clips\":[]}", {}, 0, true},
        {"[" + good, {}, 0, true},
        {"", {}, 0, true},
        {QByteArray(200'000, '['), {}, 0, true},
        {QByteArray(4096, '\0'), {}, 0, true},
        {"\"clips\"", {}, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content.left(80).toStdString());
        StoreFixture f;
        f.write(f.clipsPath(), c.content);
        auto store = f.clipStore();
        EXPECT_EQ(texts(store->items()), c.loaded);
        EXPECT_EQ(store->unreadableOnLoad(), c.unreadable);
        const QStringList aside = f.setAside("clips.json");
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(f.read(f.dir.filePath(aside.first())), c.content);
        EXPECT_EQ(
            store->unreadableFileKeptAt(), c.whole ? f.dir.filePath(aside.first()) : QString());

        store->add(clip(ClipKind::text, "fresh"));
        store->flush();
        EXPECT_EQ(texts(storedClips(f)), QStringList{"fresh"} + c.loaded);
        EXPECT_EQ(f.read(f.dir.filePath(aside.first())), c.content);
    }

    // A good file is read as it stands, and a missing one is simply an empty history.
    StoreFixture f;
    f.write(f.clipsPath(), "[" + good + "]");
    const auto intact = f.clipStore();
    EXPECT_EQ(texts(intact->items()), QStringList{"a"});
    EXPECT_EQ(intact->unreadableOnLoad(), 0);
    EXPECT_TRUE(f.setAside("clips.json").isEmpty());
    StoreFixture empty;
    EXPECT_TRUE(empty.clipStore()->items().isEmpty());
    EXPECT_TRUE(empty.setAside("clips.json").isEmpty());
}

TEST(ClipboardStore, CopyBackWritesByKindWithoutRecordingIt)
{
    StoreFixture f;
    auto store = f.clipStore();
    QClipboard* board = QGuiApplication::clipboard();
    const auto png = addImage(*store, imageData(Qt::magenta));
    const ClipItem image = clip(ClipKind::image, png->fileName);
    const ClipItem files = clip(ClipKind::file, "/t/one,/t/two words,/t/three");
    const ClipItem link = clip(ClipKind::link, "https://example.org/a?b=c");
    const ClipItem badLink = clip(ClipKind::link, "http://[broken");
    const ClipItem text = clip(ClipKind::text, " spaced ");
    const ClipItem missingImage = clip(ClipKind::image, "ffffffffffffffffffffffff.png");
    for (const ClipItem& c : {image, files, link, badLink, text, missingImage})
        store->add(c);
    const qsizetype count = store->items().size();

    const auto check = [&](const ClipItem& c, bool plainText, auto&& expect) {
        const qint64 before = f.pasteboard.changeCount();
        store->copyToPasteboard(c, plainText);
        EXPECT_GT(f.pasteboard.changeCount(), before);
        // The monitor takes our own write as already seen.
        EXPECT_EQ(f.monitor.lastChange(), f.pasteboard.changeCount());
        EXPECT_EQ(f.monitor.pauseDepth(), 0);
        EXPECT_EQ(store->items().size(), count);
        EXPECT_EQ(store->items().first().id, c.id);
        expect(board->mimeData());
    };

    check(text, false, [](const QMimeData* m) {
        EXPECT_EQ(m->text(), " spaced ");
        EXPECT_FALSE(m->hasUrls());
    });
    check(link, false, [](const QMimeData* m) {
        EXPECT_EQ(m->text(), "https://example.org/a?b=c");
        EXPECT_EQ(m->urls(), QList<QUrl>{QUrl("https://example.org/a?b=c")});
    });
    check(link, true, [](const QMimeData* m) {
        EXPECT_EQ(m->text(), "https://example.org/a?b=c");
        EXPECT_FALSE(m->hasUrls());
    });
    check(badLink, false, [](const QMimeData* m) {
        EXPECT_EQ(m->text(), "http://[broken");
        EXPECT_FALSE(m->hasUrls());
    });
    check(files, false, [](const QMimeData* m) {
        EXPECT_EQ(m->urls(),
            (QList<QUrl>{QUrl::fromLocalFile("/t/one"), QUrl::fromLocalFile("/t/two words"),
                QUrl::fromLocalFile("/t/three")}));
        EXPECT_EQ(m->data("x-special/gnome-copied-files"),
            "copy\nfile:///t/one\nfile:///t/two%20words\nfile:///t/three");
    });
    check(image, false, [](const QMimeData* m) {
        ASSERT_TRUE(m->hasImage());
        EXPECT_EQ(qvariant_cast<QImage>(m->imageData()).pixelColor(0, 0), QColor(Qt::magenta));
    });
    check(
        missingImage, false, [](const QMimeData* m) { EXPECT_TRUE(!m || m->formats().isEmpty()); });
}

TEST(ClipboardStore, CopiedBackClipStaysFirstAfterRelaunch)
{
    StoreFixture f;
    QUuid fifth;
    QDateTime copiedAt;
    {
        auto store = f.clipStore();
        for (int i = 0; i < 5; ++i) {
            ClipItem c = clip(ClipKind::text, QString::number(i));
            c.date = QDateTime::currentDateTimeUtc().addDays(-1);
            store->add(c);
        }
        const ClipItem oldest = store->items().last();
        fifth = oldest.id;
        store->copyToPasteboard(oldest, false);
        copiedAt = store->items().first().date;
        EXPECT_GT(copiedAt, oldest.date.addSecs(3600));
    }
    auto reloaded = f.clipStore();
    ASSERT_EQ(reloaded->items().size(), 5);
    EXPECT_EQ(reloaded->items().first().id, fifth);
    EXPECT_EQ(reloaded->items().first().date.toSecsSinceEpoch(), copiedAt.toSecsSinceEpoch());
}

TEST(ClipboardMonitor, PausesNestAndResumeTakesTheCurrentChange)
{
    StoreFixture f;
    QClipboard* board = QGuiApplication::clipboard();
    board->setText("already there");
    ClipboardMonitor monitor(f.pasteboard);
    EXPECT_EQ(monitor.lastChange(), f.pasteboard.changeCount());
    EXPECT_EQ(monitor.pauseDepth(), 0);

    // A resume without a pause stays at zero and still catches up.
    board->setText("someone else");
    EXPECT_NE(monitor.lastChange(), f.pasteboard.changeCount());
    monitor.resume();
    EXPECT_EQ(monitor.pauseDepth(), 0);
    EXPECT_EQ(monitor.lastChange(), f.pasteboard.changeCount());

    monitor.pause();
    monitor.pause();
    board->setText("our own copy");
    monitor.resume();
    EXPECT_EQ(monitor.pauseDepth(), 1);
    board->setText("restored");
    monitor.resume();
    EXPECT_EQ(monitor.pauseDepth(), 0);
    EXPECT_EQ(monitor.lastChange(), f.pasteboard.changeCount());
}

TEST(ClipboardStore, EverySaveWritesTheWholeListAsItIsNow)
{
    StoreFixture f;
    auto store = f.clipStore();
    store->add(clip(ClipKind::text, "first"));
    store->add(clip(ClipKind::link, "https://example.org"));
    // Larger than what the writer keeps encoded between saves.
    store->add(clip(ClipKind::text, QString(300 * 1024, u'ä')));
    store->add(clip(ClipKind::image, "0123456789abcdef01234567.png"));
    const auto savedIsCurrent = [&] {
        store->flush();
        return f.read(f.clipsPath()) == JsonFields::encodeList(store->items());
    };
    ASSERT_TRUE(savedIsCurrent());

    // Each edit after a save must reach the next one, whichever clip it touches.
    store->togglePin(store->items().at(1).id);
    EXPECT_TRUE(savedIsCurrent());
    QList<ClipItem> items = store->items();
    items[0].ocrText = "recognised";
    items[3].title = "renamed";
    items[2].text = QString(300 * 1024, u'ö');
    store->setItems(items);
    store->scheduleSave();
    EXPECT_TRUE(savedIsCurrent());
    store->add(clip(ClipKind::text, "first"));
    EXPECT_TRUE(savedIsCurrent());
    store->remove(store->items().at(1));
    EXPECT_TRUE(savedIsCurrent());
    EXPECT_EQ(storedClips(f).size(), 3);
}

TEST(ClipboardStore, LongTextsAreSavedExactlyAsTheJsonWriterWritesThem)
{
    StoreFixture f;
    auto store = f.clipStore();
    const QString high(QChar(0xd83d));
    const QString low(QChar(0xde00));
    // Each piece repeated past the length from which texts are written the quick way.
    const QStringList pieces{"plain ascii ", "quote \" and back\\slash ",
        "lines\nand\ttabs\r\n\b\f ", "dòng tiếng Việt ", "ß€ \u00ff\u07ff\u0800\uffff ",
        "emoji " + high + low + " ", "\x7f delete ",
        // Written by the JSON writer as \u sequences: the slow way.
        "vertical\vtab ", "bell\x01 ", "lone " + high + " surrogate ", "lone " + low + " "};
    for (const QString& piece : pieces) {
        QString text;
        while (text.size() < 20 * 1024)
            text += piece;
        store->add(clip(ClipKind::text, text, "Ké\"o"));
    }
    store->flush();
    const QByteArray saved = f.read(f.clipsPath());
    EXPECT_EQ(saved, JsonFields::encodeList(store->items()));
    ASSERT_EQ(storedClips(f).size(), pieces.size());
}

TEST(ClipboardStore, ASaveAfterTheFileWasCutShortEncodesWhatIsMissing)
{
    StoreFixture f;
    auto store = f.clipStore();
    for (int i = 0; i < 4; ++i)
        store->add(clip(ClipKind::text, QString(200 * 1024, QChar(u'a' + i))));
    store->flush();
    // Cut in the middle of the third clip, which the next save would copy from here.
    QFile file(f.clipsPath());
    ASSERT_TRUE(file.resize(file.size() / 2));
    store->togglePin(store->items().at(0).id);
    store->flush();
    EXPECT_EQ(f.read(f.clipsPath()), JsonFields::encodeList(store->items()));
}

// A history read on a worker, started with the store or only when asked for.
class ClipboardStoreLoad : public ::testing::TestWithParam<ClipboardStore::Loading>
{
protected:
    std::unique_ptr<ClipboardStore> make(StoreFixture& f)
    {
        return std::make_unique<ClipboardStore>(
            f.dir.path(), f.settings, f.monitor, f.pasteboard, GetParam());
    }
};

INSTANTIATE_TEST_SUITE_P(Loading, ClipboardStoreLoad,
    ::testing::Values(ClipboardStore::Loading::inBackground, ClipboardStore::Loading::whenAsked));

TEST_P(ClipboardStoreLoad, KeepsWhatWasCopiedMeanwhileOnTopOfTheStoredHistory)
{
    StoreFixture f;
    ClipItem shared = clip(ClipKind::text, "shared");
    shared.copyCount = 2;
    shared.pinned = true;
    shared.date = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    ClipItem old = clip(ClipKind::text, "old");
    old.date = shared.date;
    const QByteArray stored = JsonFields::encodeList(QList<ClipItem>{shared, old});
    f.write(f.clipsPath(), stored);

    auto store = make(f);
    QSignalSpy loaded(store.get(), &ClipboardStore::loaded);
    // Copies made before the file is in: the load is handed over by the event loop.
    store->add(clip(ClipKind::text, "shared"));
    store->add(clip(ClipKind::text, "new"));
    EXPECT_FALSE(store->isLoaded());
    EXPECT_EQ(texts(store->items()), (QStringList{"new", "shared"}));
    store->startLoading();
    // One more while it loads; asking again starts no second load.
    store->add(clip(ClipKind::text, "newest"));
    store->startLoading();

    ASSERT_TRUE(waitUntil([&] { return store->isLoaded(); }));
    EXPECT_EQ(loaded.count(), 1);
    EXPECT_EQ(texts(store->items()), (QStringList{"newest", "new", "shared", "old"}));
    const ClipItem merged = store->items().at(2);
    EXPECT_EQ(merged.id, shared.id);
    EXPECT_EQ(merged.copyCount, 3);
    EXPECT_TRUE(merged.pinned);
    store->flush();
    EXPECT_EQ(texts(storedClips(f)), (QStringList{"newest", "new", "shared", "old"}));
    QCoreApplication::processEvents();
    EXPECT_EQ(loaded.count(), 1);
}

TEST_P(ClipboardStoreLoad, QuittingWhileLoadingLosesNeitherTheFileNorTheNewCopies)
{
    StoreFixture f;
    f.write(f.clipsPath(), JsonFields::encodeList(QList<ClipItem>{clip(ClipKind::text, "old")}));
    {
        auto store = make(f);
        store->add(clip(ClipKind::text, "new"));
    }
    EXPECT_EQ(texts(storedClips(f)), (QStringList{"new", "old"}));
}

TEST(ClipboardStore, AskedForTheHistoryIsReadWhenAskedNotWhenTheStoreIsMade)
{
    StoreFixture f;
    f.write(f.clipsPath(), JsonFields::encodeList(QList<ClipItem>{clip(ClipKind::text, "made")}));
    ClipboardStore store(
        f.dir.path(), f.settings, f.monitor, f.pasteboard, ClipboardStore::Loading::whenAsked);
    QCoreApplication::processEvents();
    EXPECT_FALSE(store.isLoaded());
    f.write(f.clipsPath(), JsonFields::encodeList(QList<ClipItem>{clip(ClipKind::text, "asked")}));
    store.startLoading();
    ASSERT_TRUE(waitUntil([&] { return store.isLoaded(); }));
    EXPECT_EQ(texts(store.items()), QStringList{"asked"});
}

TEST(ClipboardStore, LongTextsLieInTheirOwnFileAndTheClipKeepsOnlyItsStart)
{
    StoreFixture f;
    QString whole;
    for (int line = 0; whole.size() < ClipItem::kLongText + 1000; ++line)
        whole += QStringLiteral("dòng %1 tiếng Việt 😀\n").arg(line);
    whole += QStringLiteral("the very end");
    {
        auto store = f.clipStore();
        store->add(clip(ClipKind::text, whole));
        store->add(clip(ClipKind::text, "short"));
        store->flush();
        const ClipItem held = store->items().at(1);
        ASSERT_TRUE(held.aside.has_value());
        EXPECT_EQ(*held.text, ClipItem::heldStart(whole));
        EXPECT_LT(held.text->size(), whole.size());
        EXPECT_EQ(held.fullText(), whole);
        EXPECT_EQ(f.read(held.aside->path), whole.toUtf8());
        EXPECT_EQ(held.subtitle(), clip(ClipKind::text, whole).subtitle());
        EXPECT_FALSE(store->items().at(0).aside.has_value());
        // The file on disk keeps the whole text.
        ASSERT_EQ(storedClips(f).size(), 2);
        EXPECT_EQ(storedClips(f).at(1).text, whole);

        // Copied again: merged into the entry put aside, by content.
        store->add(clip(ClipKind::text, QString(whole)));
        store->flush();
        ASSERT_EQ(store->items().size(), 2);
        EXPECT_EQ(store->items().first().copyCount, 2);
        EXPECT_EQ(store->items().first().aside, held.aside);

        const qint64 before = f.pasteboard.changeCount();
        store->copyToPasteboard(store->items().first(), false);
        EXPECT_GT(f.pasteboard.changeCount(), before);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), whole);
    }
    // A relaunch reads the whole text and puts it aside again, in the same file; a file
    // that no clip names (a quit before the list was saved) goes.
    f.write(f.dir.filePath("texts/0123abcd.txt"), "left over");
    auto store = f.clipStore();
    store->flush();
    ASSERT_EQ(store->items().size(), 2);
    const ClipItem reloaded = store->items().first();
    ASSERT_TRUE(reloaded.aside.has_value());
    EXPECT_EQ(reloaded.fullText(), whole);
    EXPECT_EQ(QDir(store->textsDirectory()).entryList(QDir::Files).size(), 1);

    // A change to the clip saves the whole text again, read back from its file; with the
    // file gone the last save's bytes stand in for it.
    store->togglePin(reloaded.id);
    store->flush();
    EXPECT_EQ(storedClips(f).first().text, whole);
    EXPECT_TRUE(storedClips(f).first().pinned);
    ASSERT_TRUE(QFile::remove(reloaded.aside->path));
    store->togglePin(reloaded.id);
    store->flush();
    EXPECT_EQ(storedClips(f).first().text, whole);

    store->add(clip(ClipKind::text, QString(whole).append(u'!')));
    store->flush();
    const QString path = store->items().first().aside->path;
    EXPECT_TRUE(QFileInfo::exists(path));
    store->remove(store->items().first());
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST(ClipboardStore, ACopyDuringASaveIsSavedOnceWithoutTheSaveHoldingTheList)
{
    StoreFixture f;
    auto store = f.clipStore();
    store->add(clip(ClipKind::text, "before"));
    settle(f, *store);

    // A long text whose file is a pipe: the save that encodes it waits, reading, until the
    // test writes the text into the pipe.
    QString whole;
    while (whole.size() <= ClipItem::kLongText)
        whole += QStringLiteral("một dòng chữ dài ");
    const QString pipe
        = store->textsDirectory() + u'/' + ClipItem::textDigest(whole) + QStringLiteral(".txt");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    store->add(clip(ClipKind::text, whole));
    store->finishTexts();
    ASSERT_TRUE(store->items().first().aside.has_value());
    f.queue.advance(StoreFile::kLongestSpacingMs);

    // The save under way holds no share of the list: this copy changes it in place.
    EXPECT_TRUE(store->items().isDetached());
    store->add(clip(ClipKind::text, "during"));
    store->togglePin(store->items().at(2).id);
    f.queue.advance(StoreFile::kLongestSpacingMs);

    int fd = -1;
    ASSERT_TRUE(waitUntil([&] {
        fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
        return fd >= 0;
    }));
    ::fcntl(fd, F_SETFL, 0);
    const QByteArray bytes = whole.toUtf8();
    EXPECT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), bytes.size());
    ::close(fd);
    settle(f, *store);

    const QList<ClipItem> saved = storedClips(f);
    EXPECT_EQ(texts(saved), (QStringList{"during", whole, "before"}));
    ASSERT_EQ(saved.size(), 3);
    EXPECT_TRUE(saved.at(2).pinned);
    EXPECT_EQ(saved.at(0).id, store->items().at(0).id);
}

// A history whose read never ends (clips.json on a dead network folder; a FIFO stands in)
// holds nothing: the store says so after a while, and its flush and its end, at a quit,
// return at once without touching the file.
TEST(ClipboardStore, AHistoryReadThatNeverEndsHoldsNothing)
{
    StoreFixture f;
    ASSERT_EQ(::mkfifo(QFile::encodeName(f.clipsPath()).constData(), 0600), 0);
    QElapsedTimer took;
    {
        auto store = std::make_unique<ClipboardStore>(f.dir.path(), f.settings, f.monitor,
            f.pasteboard, ClipboardStore::Loading::inBackground, &f.queue);
        QSignalSpy unanswered(store.get(), &ClipboardStore::loadUnanswered);
        store->add(clip(ClipKind::text, "copied while it reads"));
        f.queue.advance(60000);
        EXPECT_EQ(unanswered.count(), 1);
        EXPECT_FALSE(store->isLoaded());
        took.start();
        store->flush();
    }
    EXPECT_LT(took.elapsed(), 3000);
    QFileInfo file(f.clipsPath());
    EXPECT_FALSE(file.isFile());
    // The read still waits on the FIFO: a writer that comes and goes lets it end.
    const int writer = ::open(QFile::encodeName(f.clipsPath()).constData(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0)
        ::close(writer);
}

// Edits made while the history is still being read (clips.json on a stalled network folder;
// a FIFO stands in) wait for nothing: the clipboard holds the copy at once and the list
// shows each edit, and once the file answers they are made again on the whole history, or
// on what is left of a file that turned out unreadable, which is set aside, not written over.
struct EditsWhileReadingCase {
    const char* name;
    bool readable;
    QStringList expected;
};

class ClipboardStoreEditsWhileReading : public ::testing::TestWithParam<EditsWhileReadingCase>
{
};

INSTANTIATE_TEST_SUITE_P(File, ClipboardStoreEditsWhileReading,
    ::testing::Values(EditsWhileReadingCase{"readable", true, {"copy me", "pin me", "stored"}},
        EditsWhileReadingCase{"unreadable", false, {"copy me", "pin me"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(ClipboardStoreEditsWhileReading, AreMadeAtOnceAndKeptForTheWholeHistory)
{
    StoreFixture f;
    const QByteArray path = QFile::encodeName(f.clipsPath());
    ASSERT_EQ(::mkfifo(path.constData(), 0600), 0);
    ClipItem storedPin = clip(ClipKind::text, "pin me");
    ClipItem storedRemove = clip(ClipKind::text, "remove me");
    const QByteArray stored = GetParam().readable ? JsonFields::encodeList(QList<ClipItem>{
                                  clip(ClipKind::text, "stored"), storedPin, storedRemove})
                                                  : QByteArray("[{\"cut short");

    auto store = std::make_unique<ClipboardStore>(f.dir.path(), f.settings, f.monitor, f.pasteboard,
        ClipboardStore::Loading::inBackground, &f.queue);
    // Opens the FIFO for the reader, which it then feeds; also what lets a store that still
    // waits on it (the code before this mend) go on, once the test has seen it wait.
    std::atomic<bool> fed = false;
    const auto feed = [&] {
        if (fed.exchange(true))
            return;
        const int fd = ::open(path.constData(), O_WRONLY);
        if (fd < 0)
            return;
        [[maybe_unused]] const ssize_t n = ::write(fd, stored.constData(), size_t(stored.size()));
        ::close(fd);
    };
    std::mutex lock;
    std::condition_variable editsDone;
    bool done = false;
    std::thread watchdog([&] {
        std::unique_lock held(lock);
        if (!editsDone.wait_for(held, std::chrono::seconds(20), [&] { return done; }))
            feed();
    });
    const auto joinWatchdog = qScopeGuard([&] {
        {
            std::lock_guard held(lock);
            done = true;
        }
        editsDone.notify_all();
        watchdog.join();
        feed();
    });

    store->add(clip(ClipKind::text, "pin me"));
    store->add(clip(ClipKind::text, "copy me"));
    store->add(clip(ClipKind::text, "remove me"));
    const ClipItem removed = store->items().at(0);
    const ClipItem copied = store->items().at(1);
    const qint64 before = f.pasteboard.changeCount();
    store->togglePin(store->items().at(2).id);
    store->copyToPasteboard(copied, false);
    store->remove(removed);
    {
        std::lock_guard held(lock);
        done = true;
    }
    editsDone.notify_all();

    // Nothing waited for the file, and each edit shows already.
    EXPECT_FALSE(store->isLoaded());
    EXPECT_GT(f.pasteboard.changeCount(), before);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "copy me");
    EXPECT_EQ(texts(store->items()), (QStringList{"copy me", "pin me"}));
    EXPECT_TRUE(store->items().at(1).pinned);

    feed();
    ASSERT_TRUE(waitUntil([&] { return store->isLoaded(); }, 20000));
    EXPECT_EQ(texts(store->items()), GetParam().expected);
    const ClipItem pinned = store->items().at(1);
    EXPECT_TRUE(pinned.pinned);
    if (GetParam().readable)
        EXPECT_EQ(pinned.id, storedPin.id);
    else
        // Kept aside as it was (here the FIFO itself), not written over.
        EXPECT_EQ(QDir(f.dir.path())
                      .entryList({"clips.json.corrupt-*"}, QDir::Files | QDir::System)
                      .size(),
            1);
    settle(f, *store);
    const QList<ClipItem> saved = storedClips(f);
    EXPECT_EQ(texts(saved), GetParam().expected);
    ASSERT_GE(saved.size(), 2);
    EXPECT_TRUE(saved.at(1).pinned);
}

namespace
{

ClipItem shownAs(const ClipboardStore& store, const QString& content)
{
    for (const ClipItem& item : store.items()) {
        if (item.text.value_or(item.imageFile.value_or(QString())) == content)
            return item;
    }
    ADD_FAILURE() << "no clip shows " << content.toStdString();
    return {};
}

// As the clip card's menu renames: the name is the caller's own, gone once it returns.
void rename(ClipboardStore& store, const QUuid& id, const char* typed)
{
    const QString name = QString::fromUtf8(typed);
    store.update(id,
        ClipboardStore::Edit::title(name.isEmpty() ? std::nullopt : std::optional<QString>(name)));
}

void recognized(ClipboardStore& store, const QUuid& id, const char* read)
{
    const QString text = QString::fromUtf8(read);
    store.update(id, ClipboardStore::Edit::recognizedText(text));
}

// What the user sees of a clip, and whether it is the stored one it was merged into.
QStringList described(const QList<ClipItem>& items, const QList<ClipItem>& stored)
{
    QStringList lines;
    for (const ClipItem& item : items) {
        const bool wasStored = std::any_of(
            stored.cbegin(), stored.cend(), [&](const ClipItem& old) { return old.id == item.id; });
        lines.append(QStringLiteral("%1 pinned=%2 title=%3 ocr=%4 copies=%5 %6")
                         .arg(item.text.value_or(item.imageFile.value_or("?")))
                         .arg(item.pinned)
                         .arg(item.title.value_or("-"), item.ocrText.value_or("-"))
                         .arg(item.copyCount)
                         .arg(wasStored ? "stored" : "new"));
    }
    return lines;
}

struct LateHistoryCase {
    const char* name;
    QList<ClipItem> stored;
    std::function<void(ClipboardStore&)> steps;
    // What the history shows afterwards, stored clips and copies alike.
    QStringList expected;
    // Picture files that must still be there.
    QStringList files;
    // The history limit; 0 for the default.
    int limit = 0;
};

void PrintTo(const LateHistoryCase& c, std::ostream* os)
{
    *os << c.name;
}

ClipItem pinnedClip(ClipKind kind, const QString& content)
{
    ClipItem c = clip(kind, content);
    c.pinned = true;
    return c;
}

// A history at a limit of 20: s0 to s19, s18 a picture.
QList<ClipItem> fullHistory()
{
    QList<ClipItem> clips;
    for (int i = 0; i < 20; ++i)
        clips.append(i == 18 ? clip(ClipKind::image, "s18.png")
                             : clip(ClipKind::text, QStringLiteral("s%1").arg(i)));
    return clips;
}

const QList<LateHistoryCase>& lateHistoryCases()
{
    static const QList<LateHistoryCase> cases{
        {"ClearThenCopy",
            {clip(ClipKind::image, "p.png"), clip(ClipKind::text, "old"),
                pinnedClip(ClipKind::text, "kept")},
            [](ClipboardStore& store) {
                store.add(clip(ClipKind::text, "a"));
                store.clearUnpinned();
                store.add(clip(ClipKind::image, "p.png"));
                store.add(clip(ClipKind::text, "z"));
            },
            {"z", "p.png", "kept"}, {"p.png"}},
        {"DeleteThenCopyTheSameAgain", {clip(ClipKind::text, "x1"), clip(ClipKind::text, "old")},
            [](ClipboardStore& store) {
                store.add(clip(ClipKind::text, "x1"));
                store.remove(shownAs(store, "x1"));
                store.add(clip(ClipKind::text, "x2"));
                store.add(clip(ClipKind::text, "x1"));
            },
            {"x1", "x2", "old"}, {}},
        {"CopyBackThenCopy", {clip(ClipKind::text, "old")},
            [](ClipboardStore& store) {
                store.add(clip(ClipKind::text, "a"));
                store.add(clip(ClipKind::text, "b"));
                store.copyToPasteboard(shownAs(store, "a"), false);
                store.add(clip(ClipKind::text, "c"));
            },
            {"c", "a", "b", "old"}, {}},
        {"RenameAndRecognisedTextMeanwhile",
            {clip(ClipKind::text, "old"), clip(ClipKind::image, "q.png")},
            [](ClipboardStore& store) {
                store.add(clip(ClipKind::text, "a"));
                rename(store, shownAs(store, "a").id, "tên mới");
                store.add(clip(ClipKind::image, "q.png"));
                recognized(store, shownAs(store, "q.png").id, "chữ trong ảnh");
                store.add(clip(ClipKind::text, "b"));
            },
            {"b", "q.png", "a", "old"}, {"q.png"}},
        // Each copy trims against the pins of its moment: `a` pinned keeps s18 at `b`'s copy.
        {"PinBetweenCopiesAtTheLimit", fullHistory(),
            [](ClipboardStore& store) {
                store.add(clip(ClipKind::text, "a"));
                store.togglePin(shownAs(store, "a").id);
                store.add(clip(ClipKind::text, "b"));
                store.togglePin(shownAs(store, "a").id);
            },
            {"b", "a", "s0", "s1", "s2", "s3", "s4", "s5", "s6", "s7", "s8", "s9", "s10", "s11",
                "s12", "s13", "s14", "s15", "s16", "s17", "s18.png"},
            {"s18.png"}, 20},
    };
    return cases;
}

// A history whose file answers only when the test feeds it: clips.json on a disk that is
// slow at start-up, a FIFO standing in.
class LateHistory
{
public:
    LateHistory(StoreFixture& f, QByteArray stored)
        : f_(f)
        , path_(QFile::encodeName(f.clipsPath()))
        , stored_(std::move(stored))
    {
        made_ = ::mkfifo(path_.constData(), 0600) == 0;
        store = std::make_unique<ClipboardStore>(f.dir.path(), f.settings, f.monitor, f.pasteboard,
            ClipboardStore::Loading::inBackground, &f.queue);
    }
    ~LateHistory() { answer(); }
    bool made() const { return made_; }
    // Writes the file's bytes to its reader, on a thread: the reader may not have opened it yet.
    void answer()
    {
        if (std::exchange(answered_, true) || !made_)
            return;
        std::thread writer([path = path_, bytes = stored_] {
            const int fd = ::open(path.constData(), O_WRONLY);
            if (fd < 0)
                return;
            [[maybe_unused]] const ssize_t n = ::write(fd, bytes.constData(), size_t(bytes.size()));
            ::close(fd);
        });
        EXPECT_TRUE(waitUntil([&] { return store->isLoaded(); }, 20000));
        writer.join();
    }

    std::unique_ptr<ClipboardStore> store;

private:
    StoreFixture& f_;
    QByteArray path_;
    QByteArray stored_;
    bool made_ = false;
    bool answered_ = false;
};

void writePictures(StoreFixture& f, const QList<ClipItem>& clips)
{
    QDir().mkpath(f.dir.filePath("images"));
    for (const ClipItem& c : clips) {
        if (c.imageFile)
            f.write(f.dir.filePath("images/" + *c.imageFile), imageData(Qt::red));
    }
}

} // namespace

class ClipboardStoreLateHistory : public ::testing::TestWithParam<LateHistoryCase>
{
};

INSTANTIATE_TEST_SUITE_P(Steps, ClipboardStoreLateHistory, ::testing::ValuesIn(lateHistoryCases()),
    [](const auto& info) { return std::string(info.param.name); });

// What the user did while the history was still being read ends as it would have on a
// history already read: copies and edits in the order they were made, a clear taking nothing
// copied after it, a removal only the clip it named. Also when the file turns out unreadable.
TEST_P(ClipboardStoreLateHistory, EndsAsOnAHistoryAlreadyRead)
{
    const LateHistoryCase& c = GetParam();
    for (const bool readable : {true, false}) {
        SCOPED_TRACE(readable ? "readable" : "unreadable");
        const QByteArray bytes
            = readable ? JsonFields::encodeList(c.stored) : QByteArray("[{\"cut short");
        const QList<ClipItem> stored = readable ? c.stored : QList<ClipItem>();

        StoreFixture read;
        StoreFixture late;
        if (c.limit > 0) {
            read.settings.setHistoryLimit(c.limit);
            late.settings.setHistoryLimit(c.limit);
        }
        read.write(read.clipsPath(), bytes);
        writePictures(read, c.stored);
        auto readStore = read.clipStore();
        c.steps(*readStore);
        const QStringList expected = described(readStore->items(), stored);
        if (readable) {
            EXPECT_EQ(texts(readStore->items()), c.expected);
        }

        writePictures(late, c.stored);
        LateHistory history(late, bytes);
        ASSERT_TRUE(history.made());
        c.steps(*history.store);
        ASSERT_FALSE(history.store->isLoaded());
        // The order on screen before the file answers is the order after.
        QStringList shown = texts(history.store->items());
        history.answer();
        QStringList after = texts(history.store->items());
        after.removeIf([&](const QString& text) { return !shown.contains(text); });
        EXPECT_EQ(after, shown);
        EXPECT_EQ(described(history.store->items(), stored), expected);
        for (const QString& file : c.files)
            EXPECT_TRUE(QFileInfo::exists(history.store->imagesDirectory() + "/" + file))
                << file.toStdString();
        settle(late, *history.store);
        EXPECT_EQ(described(storedClips(late), stored), expected);
    }
}

// A clip copied while the history was read and merged into a stored one, held as the clip
// menu holds it or as a paste holds the clip it copies back after the key press: what is
// done with it once the history is in reaches the entry it joined, as on a history already
// read.
TEST(ClipboardStore, AClipHeldAcrossTheLoadReachesTheEntryItJoined)
{
    const struct {
        const char* name;
        std::function<void(ClipboardStore&, const ClipItem&)> act;
        QStringList expected;
    } cases[] = {
        {"pin", [](ClipboardStore& store, const ClipItem& held) { store.togglePin(held.id); },
            {"old pinned=false", "x pinned=true"}},
        {"remove", [](ClipboardStore& store, const ClipItem& held) { store.remove(held); },
            {"old pinned=false"}},
        {"copy back",
            [](ClipboardStore& store, const ClipItem& held) {
                store.copyToPasteboard(held, false);
            },
            {"x pinned=false", "old pinned=false"}},
        {"rename",
            [](ClipboardStore& store, const ClipItem& held) { rename(store, held.id, "tên"); },
            {"old pinned=false", "tên pinned=false"}},
    };
    const QByteArray stored = JsonFields::encodeList(
        QList<ClipItem>{clip(ClipKind::text, "x"), clip(ClipKind::text, "old")});
    const auto shown = [](const ClipboardStore& store) {
        QStringList lines;
        for (const ClipItem& item : store.items())
            lines.append(QStringLiteral("%1 pinned=%2")
                             .arg(item.title.value_or(item.text.value_or("?")))
                             .arg(item.pinned ? "true" : "false"));
        return lines;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StoreFixture read;
        read.write(read.clipsPath(), stored);
        auto readStore = read.clipStore();
        readStore->add(clip(ClipKind::text, "x"));
        readStore->copyToPasteboard(shownAs(*readStore, "old"), false);
        c.act(*readStore, shownAs(*readStore, "x"));
        EXPECT_EQ(shown(*readStore), c.expected);

        StoreFixture late;
        LateHistory history(late, stored);
        ASSERT_TRUE(history.made());
        ClipboardStore& store = *history.store;
        store.add(clip(ClipKind::text, "x"));
        const ClipItem held = shownAs(store, "x");
        history.answer();
        store.copyToPasteboard(shownAs(store, "old"), false);
        c.act(store, held);
        EXPECT_EQ(shown(store), c.expected);
    }
}
