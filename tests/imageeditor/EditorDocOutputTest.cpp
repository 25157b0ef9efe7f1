// Pictures leaving the editor: the export, each file format with its resolution, saving
// with its failures reported, and copying through the clipboard history.
#include "ReportedText.h"
#include "clipboard/ClipboardMonitor.h"
#include "clipboard/ClipboardStore.h"
#include "clipboard/Pasteboard.h"
#include "core/AppSettings.h"
#include "core/TextLookup.h"
#include "imagedoc/EditorDoc.h"
#include "imagedoc/ImageEffects.h"
#include "platform/HeifImages.h"
#include "support/TestSupport.h"
#include "support/fake/FakeFrontApplication.h"
#include "support/fake/FakeMainQueue.h"

#include <QBuffer>
#include <QClipboard>
#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QMimeData>
#include <QScopeGuard>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <QtEndian>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <libheif/heif.h>
#include <memory>
#include <sys/resource.h>

namespace
{

QImage picture()
{
    QImage image(120, 80, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::darkCyan);
    return image;
}

Annot box()
{
    Annot a;
    a.tool = AnnotTool::rect;
    a.points = {{10, 10}, {60, 50}};
    a.color = {1, 0, 0, 1};
    return a;
}

struct Output : testing::Test {
    QTemporaryDir dir;
    FakeMainQueue queue;
    Pasteboard pasteboard{QGuiApplication::clipboard()};
    // Where save as writes; a test sets it before saving.
    QString savePath;
    EditorDoc doc{picture(), 2, queue, pasteboard, saving()};
    ReportedText said{doc};
    QStringList proposals;

    EditorDoc::Services saving()
    {
        EditorDoc::Services services;
        services.chooseSavePath = [this](const QString& proposed) {
            proposals.append(proposed);
            return savePath;
        };
        return services;
    }

    void SetUp() override { doc.setAnnots({box()}); }

    // A document on the same picture, copying through `history`.
    std::unique_ptr<EditorDoc> withHistory(
        ClipboardStore* history, std::function<void()> pictureWritten = {})
    {
        EditorDoc::Services services;
        services.clips = history;
        services.pictureWritten = std::move(pictureWritten);
        auto copying = std::make_unique<EditorDoc>(picture(), 2, queue, pasteboard, services);
        copying->setAnnots({box()});
        return copying;
    }

    QString saved(const QString& path)
    {
        std::optional<QString> error;
        doc.saveTo(path, [&](const QString& e) { error = e; });
        EXPECT_TRUE(waitUntil([&] { return error.has_value(); }));
        return error.value_or(QStringLiteral("no answer"));
    }
};

} // namespace

TEST_F(Output, ExportIsTheFlattenedPictureOrItsBackdrop)
{
    const std::optional<QImage> flat = doc.exportImage();
    ASSERT_TRUE(flat);
    EXPECT_EQ(flat->size(), QSize(120, 80));
    EXPECT_EQ(QColor(flat->pixel(10, 30)).red(), 255); // the rectangle's edge
    EXPECT_EQ(QColor(flat->pixel(100, 70)), QColor(Qt::darkCyan));

    Backdrop on;
    on.enabled = true;
    doc.setBackdrop(on);
    EXPECT_EQ(doc.exportImage()->size(), on.layout(QSize(120, 80)).canvas);
}

TEST_F(Output, EachFormatReadsBackWithItsSizeAndResolution)
{
    for (const char* name : {"a.png", "a.jpg", "a.JPEG", "a.tif", "a.tiff"}) {
        const QString path = dir.filePath(name);
        ASSERT_EQ(saved(path), QString()) << name;
        QImageReader reader(path);
        const QImage back = reader.read();
        ASSERT_FALSE(back.isNull()) << name;
        EXPECT_EQ(back.size(), QSize(120, 80)) << name;
        // 144 DPI for a picture of scale 2.
        EXPECT_NEAR(back.dotsPerMeterX() * 0.0254, 144, 0.5) << name;
        EXPECT_NEAR(back.dotsPerMeterY() * 0.0254, 144, 0.5) << name;
    }
    QFile jpeg(dir.filePath("a.jpg"));
    ASSERT_TRUE(jpeg.open(QIODevice::ReadOnly));
    EXPECT_TRUE(jpeg.readAll().startsWith("\xFF\xD8"));
}

TEST_F(Output, HeicIsWrittenAndDecodes)
{
    const std::optional<QByteArray> bytes = doc.encoded(EditorDoc::ImageType::heic, 0.9);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->mid(4, 8), QByteArray("ftypheic"));
    const QImage back = decodeHeic(*bytes);
    ASSERT_EQ(back.size(), QSize(120, 80));
    const QColor inside(back.pixel(100, 70));
    EXPECT_NEAR(inside.green(), QColor(Qt::darkCyan).green(), 12);
}

namespace
{
// The resolution an Exif block gives, read as Exif readers do: XResolution and YResolution
// (rationals) and ResolutionUnit (2 for inches) of the first directory, either byte order.
struct ExifResolution {
    double x = 0;
    double y = 0;
    int unit = 0;
};

ExifResolution exifResolution(const QByteArray& block)
{
    ExifResolution found;
    // HEIF puts the offset of the TIFF header before it.
    if (block.size() < 4)
        return found;
    const QByteArray tiff = block.mid(4 + qFromBigEndian<quint32>(block.constData()));
    const bool big = tiff.startsWith("MM");
    if (!big && !tiff.startsWith("II"))
        return found;
    const auto number = [&](qsizetype at, int bytes) -> quint32 {
        if (at < 0 || at + bytes > tiff.size())
            return 0;
        quint32 v = 0;
        for (int i = 0; i < bytes; ++i)
            v |= quint32(uchar(tiff[at + i])) << (8 * (big ? bytes - 1 - i : i));
        return v;
    };
    const quint32 directory = number(4, 4);
    for (quint32 i = 0; i < number(directory, 2); ++i) {
        const qsizetype entry = directory + 2 + 12 * i;
        const quint32 at = number(entry + 8, 4);
        const auto rational = [&] { return double(number(at, 4)) / number(at + 4, 4); };
        switch (number(entry, 2)) {
        case 0x011A:
            found.x = rational();
            break;
        case 0x011B:
            found.y = rational();
            break;
        case 0x0128:
            found.unit = int(number(entry + 8, 2));
            break;
        }
    }
    return found;
}

struct HeifContextFree {
    void operator()(heif_context* c) const { heif_context_free(c); }
};
struct HeifHandleFree {
    void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
};

// HEIC bytes as libheif reads them: the primary picture's handle, null when they do not read.
struct HeifFile {
    explicit HeifFile(const QByteArray& bytes)
    {
        if (heif_context_read_from_memory_without_copy(
                context.get(), bytes.constData(), size_t(bytes.size()), nullptr)
                .code
            != heif_error_Ok)
            return;
        heif_image_handle* raw = nullptr;
        if (heif_context_get_primary_image_handle(context.get(), &raw).code == heif_error_Ok)
            handle.reset(raw);
    }
    // The ICC profile the picture carries; empty without one.
    QByteArray icc() const
    {
        QByteArray profile(
            qsizetype(heif_image_handle_get_raw_color_profile_size(handle.get())), '\0');
        if (profile.isEmpty()
            || heif_image_handle_get_raw_color_profile(handle.get(), profile.data()).code
                != heif_error_Ok)
            return {};
        return profile;
    }

    std::unique_ptr<heif_context, HeifContextFree> context{heif_context_alloc()};
    std::unique_ptr<heif_image_handle, HeifHandleFree> handle;
};
} // namespace

// What PNG and TIFF say of a picture, HEIC says too: sRGB and the document's resolution,
// read back as other programs read them, through libheif.
TEST_F(Output, HeicCarriesSrgbAndTheResolution)
{
    const std::optional<QByteArray> bytes = doc.encoded(EditorDoc::ImageType::heic, 0.9);
    ASSERT_TRUE(bytes);
    const HeifFile file(*bytes);
    ASSERT_TRUE(file.handle);
    heif_image_handle* handle = file.handle.get();

    heif_color_profile_nclx* nclx = nullptr;
    ASSERT_EQ(heif_image_handle_get_nclx_color_profile(handle, &nclx).code, heif_error_Ok);
    EXPECT_EQ(nclx->color_primaries, heif_color_primaries_ITU_R_BT_709_5);
    EXPECT_EQ(nclx->transfer_characteristics, heif_transfer_characteristic_IEC_61966_2_1);
    EXPECT_EQ(nclx->full_range_flag, 1);
    heif_nclx_color_profile_free(nclx);

    EXPECT_EQ(QColorSpace::fromIccProfile(file.icc()), QColorSpace(QColorSpace::SRgb));

    heif_item_id exifId = 0;
    ASSERT_EQ(heif_image_handle_get_list_of_metadata_block_IDs(handle, "Exif", &exifId, 1), 1);
    QByteArray exif(qsizetype(heif_image_handle_get_metadata_size(handle, exifId)), '\0');
    ASSERT_EQ(heif_image_handle_get_metadata(handle, exifId, exif.data()).code, heif_error_Ok);
    // 144 DPI for a picture of scale 2.
    const ExifResolution resolution = exifResolution(exif);
    EXPECT_DOUBLE_EQ(resolution.x, 144);
    EXPECT_DOUBLE_EQ(resolution.y, 144);
    EXPECT_EQ(resolution.unit, 2);
}

namespace
{
double psnr(const QImage& a, const QImage& b)
{
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            for (int d : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q)})
                sum += d * d;
        }
    const double mse = sum / (3.0 * a.width() * a.height());
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}
} // namespace

// A picture in Adobe RGB saved as HEIC shows the same colours as the picture itself once
// both go through colour management: the file's profile is the one its pixels are in.
TEST_F(Output, HeicOfAnAdobeRgbPictureKeepsItsColours)
{
    QImage adobe(64, 48, QImage::Format_RGB32);
    const QRgb patches[] = {qRgb(200, 40, 40), qRgb(40, 180, 60), qRgb(30, 60, 200),
        qRgb(220, 200, 60), qRgb(90, 160, 190), qRgb(128, 128, 128)};
    for (int y = 0; y < adobe.height(); ++y)
        for (int x = 0; x < adobe.width(); ++x)
            adobe.setPixel(x, y, patches[(y / 16) * 2 + x / 32]);
    adobe.setColorSpace(QColorSpace(QColorSpace::AdobeRgb));
    EditorDoc adobeDoc(adobe, 1, queue, pasteboard);
    const std::optional<QByteArray> bytes = adobeDoc.encoded(EditorDoc::ImageType::heic, 0.9);
    ASSERT_TRUE(bytes);

    const HeifFile file(*bytes);
    ASSERT_TRUE(file.handle);
    const QColorSpace carried = QColorSpace::fromIccProfile(file.icc());
    ASSERT_TRUE(carried.isValid());
    QImage back = decodeHeic(*bytes).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(back.size(), adobe.size());
    back.setColorSpace(carried);
    const QImage shown = back.convertedToColorSpace(QColorSpace::SRgb);
    const QImage meant = adobe.convertedToColorSpace(QColorSpace::SRgb);
    const double match = psnr(shown, meant);
    std::printf("HEIC of Adobe RGB after colour management: %.1f dB\n", match);
    EXPECT_GE(match, 38);
}

// A picture with straight alpha keeps every level of it in a PNG, saved and copied, with
// and without an annotation drawn elsewhere on it.
TEST_F(Output, HalfTransparentPixelsComeBackExactlyFromPng)
{
    QImage straight(64, 48, QImage::Format_ARGB32);
    const QRgb colour = qRgba(10, 200, 30, 127);
    straight.fill(colour);
    for (const bool annotated : {false, true}) {
        SCOPED_TRACE(annotated ? "annotated" : "plain");
        EditorDoc flat(straight, 1, queue, pasteboard);
        Annot mark = box();
        mark.points = {{2, 2}, {12, 12}};
        flat.setAnnots(annotated ? std::vector<Annot>{mark} : std::vector<Annot>{});
        std::optional<QString> error;
        const QString path = dir.filePath(annotated ? "marked.png" : "flat.png");
        flat.saveTo(path, [&](const QString& e) { error = e; });
        ASSERT_TRUE(waitUntil([&] { return error.has_value(); }));
        ASSERT_EQ(*error, QString());
        const std::optional<QByteArray> copied = flat.encoded(EditorDoc::ImageType::png, -1);
        ASSERT_TRUE(copied);
        for (const QImage& back : {QImage(path), QImage::fromData(*copied, "PNG")}) {
            ASSERT_EQ(back.size(), straight.size());
            const QRgb got = back.pixel(40, 30);
            EXPECT_EQ(got, colour)
                << qRed(got) << "," << qGreen(got) << "," << qBlue(got) << "," << qAlpha(got);
        }
    }
}

TEST(EditorOutputTypes, ChosenByExtension)
{
    using T = EditorDoc::ImageType;
    const std::pair<const char*, T> cases[] = {
        {"x.heic", T::heic},
        {"x.HEIC", T::heic},
        {"x.jpg", T::jpeg},
        {"x.jpeg", T::jpeg},
        {"x.tif", T::tiff},
        {"x.tiff", T::tiff},
        {"x.png", T::png},
        {"x.gif", T::png},
        {"x", T::png},
    };
    for (const auto& [name, type] : cases)
        EXPECT_EQ(EditorDoc::imageTypeForName(name), type) << name;
}

TEST_F(Output, WriteIntoAReadOnlyFolderIsReportedAndKeepsTheDocument)
{
    QString locked = dir.filePath("locked");
    ASSERT_TRUE(QDir().mkdir(locked));
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner);
    QFile probe(locked + "/probe");
    if (probe.open(QIODevice::WriteOnly)) {
        // Root writes into read-only folders; a "folder" that is a plain file refuses
        // everybody.
        probe.remove();
        locked = dir.filePath("plain-file");
        QFile plain(locked);
        ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    }

    savePath = locked + "/shot.png";
    doc.saveAs();
    ASSERT_EQ(proposals.size(), 1);
    EXPECT_TRUE(proposals[0].startsWith("Screenshot ")) << proposals[0].toStdString();
    EXPECT_TRUE(proposals[0].endsWith(".png"));
    ASSERT_TRUE(waitUntil([&] { return said().has_value(); }));
    // The reason is the interface's own (root meets the plain file, anyone else the
    // locked folder), never the system's text, and it stays long enough to be read.
    const QStringList reasons{L("Không lưu được: %@", L("không có quyền ghi vào thư mục này")),
        L("Không lưu được: %@", L("không ghi được tệp"))};
    EXPECT_TRUE(reasons.contains(*said())) << said()->toStdString();
    EXPECT_TRUE(said.failure());
    EXPECT_FALSE(QFile::exists(locked + "/shot.png"));
    EXPECT_EQ(doc.annots().size(), 1u);
    EXPECT_TRUE(QDir(dir.path()).entryList({"*shot*"}, QDir::Files | QDir::Hidden).isEmpty());

    savePath = dir.filePath("shot.png");
    doc.saveAs();
    ASSERT_TRUE(waitUntil([&] { return said() == QStringLiteral("Saved shot.png"); }));
    EXPECT_EQ(QImage(dir.filePath("shot.png")).size(), QSize(120, 80));
}

// A write the disk refuses (a file size limit, as a FAT32 disk sets one): the save says why
// by the write's own error, leaves no part file and keeps the file that was there.
TEST_F(Output, ASaveTheDiskRefusesSaysWhyAndKeepsTheEarlierFile)
{
    savePath = dir.filePath("full.png");
    {
        QFile earlier(savePath);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("the earlier file");
    }
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    rlimit small = limit;
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const auto restore = qScopeGuard([&] {
        setrlimit(RLIMIT_FSIZE, &limit);
        std::signal(SIGXFSZ, previous);
    });
    doc.saveAs();
    ASSERT_TRUE(waitUntil([&] { return said().has_value(); }));
    EXPECT_EQ(*said(), L("Không lưu được: %@", L("tệp quá lớn so với ổ đĩa này")));
    EXPECT_TRUE(said.failure());
    QFile kept(savePath);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "the earlier file");
    EXPECT_EQ(
        QDir(dir.path()).entryList({".full.png.*"}, QDir::Files | QDir::Hidden), QStringList());
    EXPECT_EQ(doc.annots().size(), 1u);
}

TEST_F(Output, ResultOfASaveDoesNotReachAClosedDocument)
{
    auto* closing = new EditorDoc(picture(), 1, queue, pasteboard);
    bool answered = false;
    closing->saveTo(dir.filePath("late.png"), [&](const QString&) { answered = true; });
    delete closing;
    // The write finishes and hands its answer to the event loop; handing it over then
    // finds the document gone.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(QFile::exists(dir.filePath("late.png")));
    EXPECT_FALSE(answered);
}

namespace
{

// A clipboard history with its monitor running, as the program has it. Its recogniser
// reads every picture as "words of <its file name>", a moment later.
struct History {
    explicit History(const QString& folder, Pasteboard& pasteboard)
        : settings(std::make_unique<QSettings>(folder + "/settings.conf", QSettings::IniFormat), {})
        , monitor(
              pasteboard, settings, front, [this]() -> ClipboardStore& { return *store; },
              [](const QString& path, ClipboardMonitor::RecognitionDone done) {
                  QTimer::singleShot(0, [path, done] {
                      done(QStringLiteral("words of ") + QFileInfo(path).fileName());
                  });
              })
        , store(std::make_unique<ClipboardStore>(folder, settings, monitor, pasteboard))
    {
        monitor.start();
    }
    // Lets the monitor see the clipboard change, from Qt's report and from its timer as
    // many times as it likes, and record whatever it would.
    void settle()
    {
        QCoreApplication::processEvents();
        monitor.poll();
        monitor.poll();
        EXPECT_TRUE(waitUntil([&] { return !monitor.hasPending(); }, 10000));
    }
    AppSettings settings;
    FakeFrontApplication front;
    ClipboardMonitor monitor;
    std::unique_ptr<ClipboardStore> store;
};

} // namespace

TEST_F(Output, CopyGoesIntoTheHistoryOnce)
{
    History history(dir.path(), pasteboard);
    auto& store = history.store;
    const std::unique_ptr<EditorDoc> copying = withHistory(store.get());
    EditorDoc& doc = *copying;
    ReportedText copyingSaid(doc);
    doc.copyImage();
    ASSERT_TRUE(waitUntil([&] { return copyingSaid().has_value(); }));
    EXPECT_EQ(copyingSaid(), QStringLiteral("Image copied"));
    history.settle();
    ASSERT_EQ(store->items().size(), 1);
    EXPECT_EQ(store->items().first().kind, ClipKind::image);
    // A second recording would have merged into the first and counted twice.
    EXPECT_EQ(store->items().first().copyCount, 1);
    const QImage onClipboard = QGuiApplication::clipboard()->image();
    EXPECT_EQ(onClipboard.size(), QSize(120, 80));
    // Its picture is read as every copied picture is.
    const QString file = store->items().first().imageFile.value_or(QString());
    EXPECT_TRUE(waitUntil([&] { return store->items().first().ocrText.has_value(); }, 10000));
    EXPECT_EQ(store->items().first().ocrText, "words of " + file);
}

namespace
{

QImage detailedPicture(QSize size = QSize(120, 80))
{
    QImage detailed(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < detailed.height(); ++y)
        for (int x = 0; x < detailed.width(); ++x)
            detailed.setPixelColor(x, y, QColor((x * 7) % 256, (y * 5) % 256, (x * y) % 256));
    return detailed;
}

// A blurred and a pixellated cover, a rectangle, on the backdrop.
void coverAndFrame(EditorDoc& doc)
{
    Annot blur;
    blur.tool = AnnotTool::blur;
    blur.style = 1;
    blur.points = {{20, 10}, {90, 60}};
    Annot pixels = blur;
    pixels.id = QUuid::createUuid();
    pixels.style = 0;
    pixels.points = {{5, 40}, {70, 78}};
    doc.setAnnots({blur, pixels, box()});
    Backdrop backdrop;
    backdrop.enabled = true;
    doc.setBackdrop(backdrop);
}

// The exported picture drawn at once on the GUI thread, every effect copy made first.
QImage drawnAtOnce(EditorDoc& doc)
{
    EditorDoc::ExportInputs inputs = doc.exportInputs();
    inputs.pixelated = ImageEffects::pixellate(inputs.base);
    inputs.blurred = ImageEffects::blurred(inputs.base);
    return EditorDoc::renderExport(inputs).value_or(QImage());
}

} // namespace

// The copy is drawn and encoded in the background: what reaches the clipboard is the
// exported picture, pixel for pixel, covers (whose whole-picture copies the document may
// not have made yet) and backdrop included.
TEST_F(Output, CopiedPictureIsTheExportedOne)
{
    EditorDoc::Services none;
    EditorDoc copying(detailedPicture(), 2, queue, pasteboard, none);
    ReportedText copyingSaid(copying);
    coverAndFrame(copying);
    copying.copyImage();
    ASSERT_TRUE(waitUntil([&] { return copyingSaid().has_value(); }));
    EXPECT_EQ(copyingSaid(), QStringLiteral("Image copied"));

    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(data && data->hasFormat("image/png"));
    const QImage copied = QImage::fromData(data->data("image/png"), "PNG");
    const QImage exported = drawnAtOnce(copying);
    ASSERT_FALSE(exported.isNull());
    EXPECT_EQ(copied.size(), exported.size());
    EXPECT_EQ(copied.convertToFormat(QImage::Format_ARGB32),
        exported.convertToFormat(QImage::Format_ARGB32));
}

// Whatever the background has made by then, the picture drawn there (for the pin) and
// the one drawn at once are the same pixels.
TEST_F(Output, PictureDrawnInTheBackgroundIsTheOneDrawnAtOnce)
{
    for (const bool copiesReady : {false, true}) {
        EditorDoc drawing(detailedPicture(), 2, queue, pasteboard);
        if (copiesReady) {
            drawing.prepareBlurredCopy();
            ASSERT_TRUE(waitUntil([&] { return drawing.pixelated().has_value(); }));
        }
        coverAndFrame(drawing);
        std::optional<QImage> later;
        drawing.exportImageLater([&](const QImage& image) { later = image; });
        ASSERT_TRUE(waitUntil([&] { return later.has_value(); })) << copiesReady;
        EXPECT_EQ(*later, drawnAtOnce(drawing)) << copiesReady;
        EXPECT_EQ(*later, *drawing.exportImage()) << copiesReady;
    }
}

// The pixellated copy is made in the background for each new picture; one that arrives
// for a picture replaced meanwhile is dropped, not shown over the newer one.
TEST_F(Output, PixellatedCopyFollowsTheNewestPicture)
{
    const QImage large = detailedPicture(QSize(2400, 1600));
    EditorDoc editing(picture(), 1, queue, pasteboard);
    editing.setBase(large);
    int changes = 0;
    QObject::connect(&editing, &EditorDoc::changed, [&] { ++changes; });
    ASSERT_TRUE(waitUntil([&] { return editing.pixelated().has_value(); }, 20000));
    EXPECT_EQ(*editing.pixelated(), *ImageEffects::pixellate(large));
    EXPECT_EQ(changes, 1); // its arrival is announced
    QCoreApplication::processEvents(); // the small picture's copy, if it came later
    EXPECT_EQ(editing.pixelated()->size(), large.size());
}

TEST_F(Output, CompressedCopyIsAJpegFileOnTheClipboard)
{
    History history(dir.path(), pasteboard);
    bool told = false;
    const std::unique_ptr<EditorDoc> copying
        = withHistory(history.store.get(), [&] { told = true; });
    EditorDoc& doc = *copying;
    ReportedText copyingSaid(doc);
    doc.compressAndCopy();
    ASSERT_TRUE(waitUntil([&] { return copyingSaid().has_value(); }));
    EXPECT_TRUE(copyingSaid()->startsWith("Compressed to JPG · ")) << copyingSaid()->toStdString();
    EXPECT_TRUE(told);

    const QList<QUrl> urls = QGuiApplication::clipboard()->mimeData()->urls();
    ASSERT_EQ(urls.size(), 1);
    const QString path = urls.first().toLocalFile();
    EXPECT_TRUE(QFileInfo(path).fileName().startsWith("Screenshot ")) << path.toStdString();
    EXPECT_TRUE(path.endsWith(".jpg"));
    QImageReader reader(path);
    EXPECT_EQ(reader.format(), "jpeg");
    EXPECT_EQ(reader.size(), QSize(120, 80));

    history.settle();
    ASSERT_EQ(history.store->items().size(), 1);
    EXPECT_EQ(history.store->items().first().kind, ClipKind::file);
    EXPECT_EQ(history.store->items().first().copyCount, 1);
}

TEST(EditorOutputSaving, PercentAgainstThePng)
{
    const std::tuple<qint64, qint64, int> cases[] = {
        {1'000'000, 230'000, 77},
        {1'000, 1'500, 0},
        {0, 10, 0},
        {1'000, 0, 100},
    };
    for (const auto& [png, jpeg, percent] : cases)
        EXPECT_EQ(EditorDoc::savingPercent(png, jpeg), percent) << png << " " << jpeg;
}

TEST_F(Output, CopyTextReadsATemporaryPictureAndDeletesIt)
{
    using Kind = OcrOutcome::Kind;
    struct Case {
        OcrOutcome outcome;
        bool closeFirst;
        // What the editor says when nothing is copied.
        QString said;
    };
    const Case cases[] = {
        {{Kind::text, QStringLiteral("Hello there")}, false, {}},
        {{Kind::text, QString()}, false, QStringLiteral("No text found in image")},
        {{Kind::timedOut, {}}, false,
            QStringLiteral("Text recognition took too long — try a smaller area")},
        {{Kind::failed, {}}, false, QStringLiteral("Text recognition failed — try again")},
        {{Kind::text, QStringLiteral("late")}, true, {}},
    };
    for (const Case& c : cases) {
        QString read;
        QImage seen;
        std::optional<QString> shown;
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        EditorDoc::Services services;
        services.recognizeText = [&](const QString& path, OcrHelperProcess::Done done) {
            read = path;
            seen = QImage(path);
            QTimer::singleShot(0, qApp, [done, c] { done(c.outcome); });
        };
        services.showText = [&](const QString& text) { shown = text; };
        auto* d = new EditorDoc(picture(), 1, queue, pasteboard, services);
        ReportedText ocrSaid(*d);
        d->copyTextViaOCR();
        EXPECT_EQ(ocrSaid(), QStringLiteral("Reading text…"));
        ASSERT_TRUE(waitUntil([&] { return !read.isEmpty(); }));
        EXPECT_TRUE(QFileInfo(read).fileName().startsWith("vx-ocr-"));
        EXPECT_EQ(seen.size(), QSize(120, 80));
        if (c.closeFirst) {
            delete d;
            d = nullptr;
        }
        ASSERT_TRUE(waitUntil([&] { return !QFile::exists(read); }));
        if (!d)
            continue;
        if (c.said.isEmpty()) {
            EXPECT_EQ(shown, c.outcome.text);
            EXPECT_EQ(QGuiApplication::clipboard()->text(), c.outcome.text);
        } else {
            EXPECT_FALSE(shown.has_value());
            EXPECT_EQ(ocrSaid(), c.said);
            EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
        }
        delete d;
    }
}

TEST_F(Output, DoneClosesOnlyOnceThePictureIsSaved)
{
    const QString folder = QDir(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation))
                               .filePath("Velmoratix");
    int closed = 0;
    QObject::connect(&doc, &EditorDoc::closeRequested, [&] { ++closed; });

    // The pictures folder taken by a plain file: nothing can be written there.
    QDir(folder).removeRecursively();
    QDir().mkpath(QFileInfo(folder).path());
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QGuiApplication::clipboard()->clear();
    doc.copySaveAndClose();
    ASSERT_TRUE(waitUntil([&] { return said().value_or("").startsWith("Couldn't save: "); }));
    // The copy lands as well, and says nothing over the failure.
    ASSERT_TRUE(waitUntil([] {
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        return data && data->hasFormat("image/png");
    }));
    finishBackgroundJobs();
    EXPECT_TRUE(said().value_or("").startsWith("Couldn't save: ")) << said()->toStdString();
    EXPECT_EQ(closed, 0);
    EXPECT_EQ(doc.annots().size(), 1u);

    QFile::remove(folder);
    doc.copySaveAndClose();
    ASSERT_TRUE(waitUntil([&] { return closed == 1; }));
    EXPECT_EQ(said(), QStringLiteral("Saved to Pictures › Velmoratix"));
    const QStringList written = QDir(folder).entryList({"Screenshot *.png"}, QDir::Files);
    ASSERT_EQ(written.size(), 1);
    EXPECT_EQ(QImage(QDir(folder).filePath(written.first())).size(), QSize(120, 80));
}

namespace
{

// Pixels of the waving hand's yellow: no colour the text or its shadow is drawn in.
int yellowPixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            count += c.red() > 200 && c.green() > 140 && c.blue() < 110;
        }
    return count;
}

QImage copiedPicture()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasFormat("image/png"))
        return QImage();
    return QImage::fromData(data->data("image/png"), "PNG").convertToFormat(QImage::Format_RGB32);
}

} // namespace

// A colour emoji has no outline: it is drawn as the picture it is, between the Latin and
// the Arabic letters, in the copy as in the export, and every render of the same state
// gives the same pixels.
TEST_F(Output, TextWithColourEmojiIsDrawnWholeAndTheSameEachTime)
{
    QImage white(420, 90, QImage::Format_ARGB32_Premultiplied);
    white.fill(Qt::white);
    EditorDoc::Services none;
    EditorDoc writing(white, 1, queue, pasteboard, none);
    ReportedText writingSaid(writing);
    Annot text;
    text.tool = AnnotTool::text;
    text.points = {{10, 20}};
    text.width = 6; // 36 px letters
    text.color = {0, 0, 0.8, 1};
    text.text = QStringLiteral("A👋B xyz مرحبا");
    Annot plain = text;
    plain.text = QStringLiteral("AB xyz مرحبا");

    writing.setAnnots({plain});
    const QImage withoutEmoji = writing.exportImage().value_or(QImage());
    EXPECT_EQ(yellowPixels(withoutEmoji), 0);

    writing.setAnnots({text});
    const QImage drawn = writing.exportImage().value_or(QImage());
    ASSERT_FALSE(drawn.isNull());
    EXPECT_GT(yellowPixels(drawn), 200);

    writing.copyImage();
    ASSERT_TRUE(waitUntil([&] { return writingSaid().has_value(); }));
    const QImage copied = copiedPicture();
    EXPECT_EQ(copied, drawn.convertToFormat(QImage::Format_RGB32));

    // Another step and back, many times, each render on whichever thread draws it.
    writing.pushUndo();
    writing.setAnnots({text, box()});
    for (int i = 0; i < 6; ++i) {
        writing.undo();
        ASSERT_EQ(writing.annots().size(), 1u);
        std::optional<QImage> again;
        writing.exportImageLater([&](const QImage& image) { again = image; });
        ASSERT_TRUE(waitUntil([&] { return again.has_value(); }));
        EXPECT_EQ(again->convertToFormat(QImage::Format_RGB32),
            drawn.convertToFormat(QImage::Format_RGB32))
            << "render " << i;
        writing.redo();
    }
}

// A picture in Adobe RGB leaves as sRGB: the copy and the saved file read the colours the
// picture shows, not its raw values.
TEST_F(Output, APictureWithItsOwnProfileIsCopiedAndSavedInSrgb)
{
    QImage adobe(60, 40, QImage::Format_RGB32);
    adobe.fill(QColor(218, 0, 0));
    adobe.setColorSpace(QColorSpace(QColorSpace::AdobeRgb));
    const QColor expected
        = adobe.convertedToColorSpace(QColorSpace(QColorSpace::SRgb)).pixelColor(5, 5);
    ASSERT_GT(expected.red(), 245); // the fixture is what it claims

    EditorDoc::Services none;
    EditorDoc copying(adobe, 1, queue, pasteboard, none);
    ReportedText copyingSaid(copying);
    copying.copyImage();
    ASSERT_TRUE(waitUntil([&] { return copyingSaid().has_value(); }));
    const QImage copied = copiedPicture();
    ASSERT_FALSE(copied.isNull());
    EXPECT_EQ(copied.pixelColor(5, 5), expected);

    const QString path = dir.filePath("adobe.png");
    std::optional<QString> error;
    copying.saveTo(path, [&](const QString& e) { error = e; });
    ASSERT_TRUE(waitUntil([&] { return error.has_value(); }));
    ASSERT_EQ(error, QString());
    QImage saved(path);
    // However a reader treats the profile, the colours are sRGB's.
    EXPECT_EQ(saved.pixelColor(5, 5), expected);
    if (saved.colorSpace().isValid())
        EXPECT_EQ(saved.colorSpace(), QColorSpace(QColorSpace::SRgb));
}

// A save takes its time on a large picture: the editor says which file it writes, and a
// second save meanwhile writes nothing more.
TEST_F(Output, ASecondSaveWhileOneWritesIsRefusedAndSaysSo)
{
    const QString folder = QDir(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation))
                               .filePath("Velmoratix");
    QDir(folder).removeRecursively();
    int changes = 0;
    std::optional<QString> savingSeen;
    QObject::connect(&doc, &EditorDoc::changed, [&] {
        ++changes;
        if (doc.saving())
            savingSeen = doc.saving();
    });
    doc.saveToFolder();
    ASSERT_TRUE(doc.saving().has_value());
    EXPECT_TRUE(doc.saving()->startsWith("Screenshot ")) << doc.saving()->toStdString();
    const QString name = *doc.saving();
    doc.saveToFolder();
    EXPECT_EQ(said(), QStringLiteral("Saving %1…").arg(name));
    savePath = dir.filePath("other.png");
    doc.saveAs();
    EXPECT_TRUE(proposals.isEmpty()); // not even asked where
    ASSERT_TRUE(
        waitUntil([&] { return said() == QStringLiteral("Saved to Pictures › Velmoratix"); }));
    EXPECT_FALSE(doc.saving().has_value());
    EXPECT_EQ(savingSeen, name);
    finishBackgroundJobs();
    EXPECT_EQ(QDir(folder).entryList({"Screenshot *.png"}, QDir::Files).size(), 1);
    EXPECT_FALSE(QFile::exists(savePath));
}
