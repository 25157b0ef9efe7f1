#include "capture/CaptureCoordinator.h"

#include "SelectorInput.h"
#include "clipboard/ClipItem.h"
#include "clipboard/OCR.h"
#include "clipboard/Pasteboard.h"
#include "core/Notifier.h"
#include "core/TextCharacters.h"
#include "core/TextLookup.h"
#include "platform/HeifImages.h"
#include "support/SessionRegion.h"
#include "support/TestSupport.h"
#include "support/fake/FakePanelWindowHints.h"
#include "translate/TextResultView.h"
#include "ui/FloatingPanel.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageWriter>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <gtest/gtest.h>

namespace
{

// A picture whose every pixel tells where it is.
QImage pattern(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, (x / 256) * 16 + y / 256));
    return image;
}

class CaptureCoordinatorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        screen = QGuiApplication::primaryScreen();
        ASSERT_NE(screen, nullptr);
        shot = pattern(screen->geometry().size());
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
        QObject::connect(&notifier, &Notifier::flashed,
            [this](const QString& message) { flashes.append(message); });
        CaptureCoordinator::Services services{pasteboard, notifier,
            [this](const QString& path, CaptureCoordinator::Recognized done) {
                recognisedPath = path;
                recognitionDone = std::move(done);
            },
            [this](const QImage& image, QuickAction mode, double scale) {
                opened.push_back({image, mode, scale});
            },
            [this](QScreen* which) -> Screenshot {
                ++grabs;
                shownWhileGrabbing = bystander.isVisible();
                documentShownWhileGrabbing = document.isVisible();
                if (!screenshotError.isEmpty())
                    return {QImage(), screenshotError};
                return {which == screen ? shot : QImage(), QString()};
            },
            [] { return OCR::temporaryImageFile(); },
            [this](const QString& path) { openedElsewhere.append(path); }};
        services.recorder = {[this] { return recording; },
            [this](QScreen* which, std::optional<QRect> rect, bool sound) {
                starts.push_back({which, rect, sound});
            },
            [this] { ++stops; }};
        services.addClip = [this](const ClipItem& clip) { clips.push_back(clip); };
        services.openVideo = [this](const QString& path) { openedVideos.append(path); };
        services.hasCompositor = [this] { return compositor; };
        coordinator = std::make_unique<CaptureCoordinator>(std::move(services));
    }
    void TearDown() override
    {
        if (AreaSelector::current())
            AreaSelector::current()->finish(std::nullopt);
        EXPECT_TRUE(selectorAnswered());
        if (QWidget* window = currentTextWindow())
            window->close();
    }

    SelectionView* awaitSelector()
    {
        if (!QTest::qWaitFor([] { return AreaSelector::current() != nullptr; }, 10000))
            return nullptr;
        return AreaSelector::current()->views().value(0);
    }
    QScreen* screen = nullptr;
    QImage shot;
    QTemporaryDir runtime;
    Pasteboard pasteboard{QGuiApplication::clipboard()};
    Notifier notifier;
    QStringList flashes;
    std::vector<CaptureCoordinator::EditorHandOff> opened;
    QString recognisedPath;
    CaptureCoordinator::Recognized recognitionDone;
    int grabs = 0;
    QString screenshotError;
    // One of the program's overlays, and a document window such as an editor.
    FakePanelWindowHints hints;
    FloatingPanel bystander{QRect(0, 0, 120, 40), FloatingPanel::kStatusLevel, hints};
    QWidget document;
    bool shownWhileGrabbing = true;
    bool documentShownWhileGrabbing = false;
    QStringList openedElsewhere;
    struct Start {
        QScreen* screen;
        std::optional<QRect> rect;
        bool sound;
    };
    bool recording = false;
    std::vector<Start> starts;
    int stops = 0;
    std::vector<ClipItem> clips;
    QStringList openedVideos;
    bool compositor = true;
    std::unique_ptr<CaptureCoordinator> coordinator;
};

TEST_F(CaptureCoordinatorTest, AreaCaptureOpensTheEditorWithTheCrop)
{
    bystander.show();
    document.show();
    coordinator->captureArea(QuickAction::redact);
    SelectionView* view = awaitSelector();
    ASSERT_TRUE(view);
    // Our overlays stay out of the screenshot and come back afterwards; document windows
    // are left alone.
    EXPECT_EQ(grabs, int(QGuiApplication::screens().size()));
    EXPECT_FALSE(shownWhileGrabbing);
    EXPECT_TRUE(bystander.isVisible());
    EXPECT_TRUE(documentShownWhileGrabbing);
    document.hide();
    EXPECT_TRUE(view->hasFrozenImage());

    dragOn(view, {300, 20}, {40, 150});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !opened.empty(); }, 10000));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].image, shot.copy(40, 20, 260, 130));
    EXPECT_EQ(opened[0].mode, QuickAction::redact);
    EXPECT_EQ(opened[0].scale, screen->devicePixelRatio());
    EXPECT_TRUE(flashes.isEmpty());
}

TEST_F(CaptureCoordinatorTest, AreaCaptureEndsQuietlyOrSaysWhy)
{
    coordinator->captureArea(QuickAction::none);
    SelectionView* view = awaitSelector();
    ASSERT_TRUE(view);
    QTest::keyClick(view, Qt::Key_Escape);
    ASSERT_TRUE(selectorAnswered());
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(flashes.isEmpty());

    // No screenshot of any screen: no selector, a message.
    screenshotError = QStringLiteral("denied");
    coordinator->captureArea(QuickAction::none);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !flashes.isEmpty(); }, 10000));
    EXPECT_EQ(flashes, QStringList{L("Không chụp được màn hình")});
    EXPECT_EQ(AreaSelector::current(), nullptr);
}

TEST_F(CaptureCoordinatorTest, FullScreenTakesTheWholeScreenshot)
{
    coordinator->captureFullScreen();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !opened.empty(); }, 10000));
    EXPECT_EQ(AreaSelector::current(), nullptr);
    EXPECT_EQ(opened[0].image, shot);
    EXPECT_EQ(opened[0].mode, QuickAction::none);
    ASSERT_TRUE(coordinator->lastHandOff());
    EXPECT_EQ(coordinator->lastHandOff()->image, shot);

    screenshotError = QStringLiteral("no display");
    coordinator->captureFullScreen();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !flashes.isEmpty(); }, 10000));
    EXPECT_EQ(flashes, QStringList{L("Không chụp được: %@", screenshotError)});
    EXPECT_EQ(opened.size(), 1u);
}

TEST_F(CaptureCoordinatorTest, TextCaptureCopiesWhatIsReadAndRemovesItsFile)
{
    using Kind = OcrOutcome::Kind;
    const QString nothingFound = L("Không tìm thấy chữ trong vùng đã chọn");
    const QString tooLong = L("Nhận dạng chữ mất quá lâu — hãy thử chọn vùng nhỏ hơn");
    const QString failed = L("Không nhận dạng được chữ — hãy thử lại");
    const struct {
        OcrOutcome outcome;
        QString said; // empty: the text is copied
    } cases[] = {{{Kind::text, QStringLiteral("Hello 42")}, {}},
        {{Kind::text, QStringLiteral("   ")}, {}}, {{Kind::text, QString()}, nothingFound},
        {{Kind::failed, {}}, failed}, {{Kind::timedOut, {}}, tooLong}};
    for (const auto& c : cases) {
        flashes.clear();
        recognitionDone = nullptr;
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        coordinator->captureText();
        SelectionView* view = awaitSelector();
        ASSERT_TRUE(view);
        dragOn(view, {10, 10}, {60, 40});
        ASSERT_TRUE(QTest::qWaitFor([&] { return bool(recognitionDone); }, 10000));
        // A private PNG of the crop while it is read.
        const QFileInfo file(recognisedPath);
        ASSERT_TRUE(file.exists());
        EXPECT_TRUE(file.absolutePath().startsWith(runtime.path()));
        const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
            | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
        EXPECT_EQ(file.permissions() & others, 0);
        EXPECT_EQ(QFileInfo(file.absolutePath()).permissions() & others, 0);
        EXPECT_EQ(QImage(recognisedPath), shot.copy(10, 10, 50, 30));
        EXPECT_EQ(flashes, QStringList{L("Đang nhận dạng chữ…")});

        recognitionDone(c.outcome);
        EXPECT_FALSE(QFileInfo::exists(recognisedPath));
        if (c.said.isEmpty()) {
            EXPECT_EQ(QGuiApplication::clipboard()->text(), c.outcome.text);
            ASSERT_TRUE(currentTextWindow());
            EXPECT_TRUE(currentTextWindow()->isVisible());
            currentTextWindow()->close();
        } else {
            EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
            EXPECT_EQ(flashes.last(), c.said);
        }
    }
}

TEST_F(CaptureCoordinatorTest, ImageFilesOpenAtTheScaleOfTheirResolution)
{
    QTemporaryDir dir;
    const struct {
        double dpi;
        double scale;
    } cases[] = {{144, 2}, {72, 1}, {108, 2}, {20, 1}, {300, 4}};
    for (const auto& c : cases) {
        QImage image = pattern({30, 20});
        image.setDotsPerMeterX(qRound(c.dpi / 0.0254));
        image.setDotsPerMeterY(qRound(c.dpi / 0.0254));
        const QString path = dir.filePath(QStringLiteral("%1.png").arg(c.dpi));
        ASSERT_TRUE(image.save(path));
        // The editor's own HEIC carries its resolution in its Exif block.
        const QString heic = dir.filePath(QStringLiteral("%1.heic").arg(c.dpi));
        QFile file(heic);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(encodeHeic(image, 0.9, c.dpi).value_or(QByteArray()));
        file.close();
        for (const QString& opening : {path, heic}) {
            SCOPED_TRACE(opening.toStdString());
            opened.clear();
            coordinator->openImage(opening);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !opened.empty(); }, 10000));
            ASSERT_EQ(opened.size(), 1u);
            EXPECT_EQ(opened[0].scale, c.scale) << c.dpi;
            EXPECT_EQ(opened[0].mode, QuickAction::none);
            EXPECT_EQ(opened[0].image.size(), QSize(30, 20));
        }
    }
}

// A PNG file's signature and header chunk for a picture of `width` × `height`, with no
// picture data.
QByteArray pngHeaderOnly(quint32 width, quint32 height)
{
    const auto crc32 = [](const QByteArray& bytes) {
        quint32 crc = 0xffffffffu;
        for (const char byte : bytes) {
            crc ^= quint8(byte);
            for (int k = 0; k < 8; ++k)
                crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
        }
        return ~crc;
    };
    const auto bigEndian = [](quint32 v) {
        QByteArray bytes(4, '\0');
        for (int k = 0; k < 4; ++k)
            bytes[k] = char(v >> (24 - 8 * k));
        return bytes;
    };
    const QByteArray chunk
        = "IHDR" + bigEndian(width) + bigEndian(height) + QByteArray("\x08\x02\0\0\0", 5);
    // An empty data chunk, so that the header reads as complete.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + bigEndian(13) + chunk + bigEndian(crc32(chunk))
        + bigEndian(0) + "IDAT" + bigEndian(crc32("IDAT"));
}

TEST_F(CaptureCoordinatorTest, PicturesTheEditorCannotTakeAreRefusedAloudAndLargePhotosOpen)
{
    QTemporaryDir dir;
    QByteArray whole;
    {
        QBuffer buffer(&whole);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(pattern({200, 100}).save(&buffer, "PNG"));
    }
    // The file's name is marked off, for a toast short of room to shorten it alone.
    const auto refused = [](const char* name) {
        return L("Không mở được %@: tệp hỏng hoặc không phải là ảnh.",
            TextCharacters::markedName(QString::fromUtf8(name)));
    };
    const struct {
        const char* name;
        QByteArray bytes;
        QString message;
    } cases[] = {
        {"notes.png", "plain words", refused("notes.png")},
        {"cut.png", whole.left(whole.size() / 2), refused("cut.png")},
        {"empty.png", QByteArray(), refused("empty.png")},
        {"huge.png", pngHeaderOnly(20000, 20000),
            L("Ảnh %@ quá lớn để mở (%@ × %@ điểm ảnh).", TextCharacters::markedName("huge.png"),
                "20000", "20000")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(c.name);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        file.close();
        flashes.clear();
        coordinator->openImage(path);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !flashes.isEmpty(); }, 10000));
        EXPECT_EQ(flashes, QStringList{c.message});
        EXPECT_TRUE(opened.empty());
        EXPECT_TRUE(openedElsewhere.isEmpty()) << "never handed on in silence";
    }

    // An ordinary 48-megapixel photo, past Qt's own allocation limit, opens.
    QImage photo(8000, 6000, QImage::Format_RGB32);
    photo.fill(QColor(40, 90, 160));
    const QString path = dir.filePath("photo.png");
    ASSERT_TRUE(photo.save(path, "PNG", 0));
    photo = QImage();
    flashes.clear();
    coordinator->openImage(path);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !opened.empty(); }, 30000));
    EXPECT_EQ(opened[0].image.size(), QSize(8000, 6000));
    EXPECT_TRUE(flashes.isEmpty());
}

// `jpeg` with an Exif block after its first segment that names `orientation`.
QByteArray withOrientation(const QByteArray& jpeg, quint16 orientation)
{
    // Big-endian TIFF header, then one entry in the first directory: Orientation, a
    // SHORT, and no next directory.
    QByteArray exif("Exif\0\0MM\0*\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01", 24);
    exif += char(orientation >> 8);
    exif += char(orientation & 0xff);
    exif += QByteArray(6, '\0');
    const int length = int(exif.size()) + 2;
    QByteArray segment("\xff\xe1", 2);
    segment += char(length >> 8);
    segment += char(length & 0xff);
    segment += exif;
    // After the start of image and Qt's JFIF segment, whose length follows its marker.
    const int jfifEnd = 4 + ((quint8(jpeg[4]) << 8) | quint8(jpeg[5]));
    return jpeg.left(jfifEnd) + segment + jpeg.mid(jfifEnd);
}

bool near(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40
        && std::abs(a.blue() - b.blue()) < 40;
}

// WebP, PNG and TIFF photos carry the same Exif orientation as JPEG ones, and open as
// upright; their Exif blocks are written by exiftool, for a fixture of another hand.
TEST_F(CaptureCoordinatorTest, PhotosOpenUprightAsTheirExifOrientationSays)
{
    // Stored 64 × 32: red where the first row begins, green where it ends. Where each
    // corner shows once the picture is turned upright, by the Exif definition of each
    // value.
    QImage stored(64, 32, QImage::Format_RGB32);
    stored.fill(QColor(128, 128, 128));
    {
        QPainter p(&stored);
        p.fillRect(0, 0, 16, 16, Qt::red);
        p.fillRect(48, 0, 16, 16, Qt::green);
    }
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(stored.save(&buffer, "JPG", 95));
    }
    ASSERT_EQ(jpeg.mid(6, 4), QByteArray("JFIF"));
    enum Corner { topLeft, topRight, bottomLeft, bottomRight };
    const struct {
        quint16 orientation;
        Corner red;
        Corner green;
    } cases[] = {{1, topLeft, topRight}, {2, topRight, topLeft}, {3, bottomRight, bottomLeft},
        {4, bottomLeft, bottomRight}, {5, topLeft, bottomLeft}, {6, topRight, bottomRight},
        {7, bottomRight, topRight}, {8, bottomLeft, topLeft}};
    QTemporaryDir dir;
    for (const auto& c : cases)
        for (const char* format : {"jpg", "webp", "png", "tif"}) {
            SCOPED_TRACE(c.orientation);
            SCOPED_TRACE(format);
            const QString path
                = dir.filePath(QStringLiteral("photo%1.%2").arg(c.orientation).arg(format));
            if (QLatin1String(format) == QLatin1String("jpg")) {
                QFile file(path);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write(withOrientation(jpeg, c.orientation));
            } else {
                ASSERT_TRUE(saveWithOrientation(stored, path, c.orientation));
            }
            opened.clear();
            coordinator->openImage(path);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !opened.empty(); }, 10000));
            const QImage image = opened[0].image;
            const bool turned = c.orientation >= 5;
            ASSERT_EQ(image.size(), turned ? QSize(32, 64) : QSize(64, 32));
            const auto at = [&image](Corner corner) {
                const int x = (corner == topRight || corner == bottomRight) ? image.width() - 4 : 4;
                const int y
                    = (corner == bottomLeft || corner == bottomRight) ? image.height() - 4 : 4;
                return image.pixelColor(x, y);
            };
            EXPECT_TRUE(near(at(c.red), Qt::red)) << at(c.red).name().toStdString();
            EXPECT_TRUE(near(at(c.green), Qt::green)) << at(c.green).name().toStdString();
            // What the editor is handed has no turn left in it: written out as a new JPEG, as
            // the editor saves, it reads the same with or without Exif handling.
            QByteArray saved;
            QBuffer buffer(&saved);
            buffer.open(QIODevice::WriteOnly);
            ASSERT_TRUE(image.save(&buffer, "JPG", 95));
            EXPECT_EQ(QImage::fromData(saved).size(), image.size());
        }
}

TEST_F(CaptureCoordinatorTest, EveryPictureTheOpenDialogOffersOpens)
{
    QImage picture(48, 24, QImage::Format_RGB32);
    picture.fill(QColor(20, 60, 200));
    {
        QPainter p(&picture);
        p.fillRect(0, 0, 24, 24, QColor(230, 40, 30));
    }
    QTemporaryDir dir;
    const QString filter = CaptureCoordinator::imageFilter();
    const QString globs = filter.section('(', 1).chopped(1);
    EXPECT_TRUE(CaptureCoordinator::imageOrVideoFilter().contains(globs));
    for (const QString& glob : globs.split(' ')) {
        const QString suffix = glob.mid(2);
        SCOPED_TRACE(suffix.toStdString());
        const QString path = dir.filePath("picture." + suffix);
        if (suffix == QLatin1String("heic")) {
            const std::optional<QByteArray> heic = encodeHeic(picture, 0.9, 72);
            ASSERT_TRUE(heic);
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(*heic);
        } else if (suffix == QLatin1String("icns")) {
            // An icon of a standard square size, as the format holds no other.
            ASSERT_TRUE(picture.scaled(64, 64).save(path));
        } else if (suffix == QLatin1String("svg")) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(R"(<svg xmlns="http://www.w3.org/2000/svg" width="48" height="24">)"
                       R"(<rect width="48" height="24" fill="#143cc8"/>)"
                       R"(<rect width="24" height="24" fill="#e6281e"/></svg>)");
        } else if (QImageWriter::supportedImageFormats().contains(suffix.toLatin1())) {
            ASSERT_TRUE(picture.save(path));
        } else {
            // Qt reads GIF but does not write it.
            const QString png = dir.filePath("source.png");
            ASSERT_TRUE(picture.save(png));
            ASSERT_EQ(QProcess::execute("convert", {png, path}), 0);
        }
        flashes.clear();
        opened.clear();
        coordinator->openImage(path);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !opened.empty() || !flashes.isEmpty(); }, 10000));
        ASSERT_EQ(opened.size(), 1u) << flashes.join(' ').toStdString();
        const QImage image = opened[0].image;
        ASSERT_EQ(image.size(), suffix == QLatin1String("icns") ? QSize(64, 64) : picture.size());
        // Grey and two-colour formats keep the size only.
        if (QStringList{"pgm", "pbm", "xbm", "wbmp"}.contains(suffix))
            continue;
        const int w = image.width(), h = image.height();
        EXPECT_TRUE(near(image.pixelColor(w / 8, h / 2), QColor(230, 40, 30)));
        EXPECT_TRUE(near(image.pixelColor(w * 7 / 8, h / 2), QColor(20, 60, 200)));
    }

    // Bytes that only begin as an HEIC file does are refused like any other damaged file.
    const QString path = dir.filePath("cut.heic");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(encodeHeic(picture, 0.9, 72)->left(40));
    file.close();
    flashes.clear();
    opened.clear();
    coordinator->openImage(path);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !flashes.isEmpty(); }, 10000));
    EXPECT_EQ(flashes,
        QStringList{L("Không mở được %@: tệp hỏng hoặc không phải là ảnh.",
            TextCharacters::markedName("cut.heic"))});
    EXPECT_TRUE(opened.empty());
}

TEST_F(CaptureCoordinatorTest, OpenedMoviesGoToTheVideoEditorAndPicturesToTheImageEditor)
{
    QTemporaryDir dir;
    const QString picture = dir.filePath("shot.png");
    ASSERT_TRUE(pattern({30, 20}).save(picture));
    const struct {
        QString path;
        bool movie;
    } cases[] = {{dir.filePath("clip.mp4"), true}, {dir.filePath("Clip.MOV"), true},
        {dir.filePath("phone.m4v"), true}, {picture, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        opened.clear();
        openedVideos.clear();
        coordinator->openImageOrVideo(c.path);
        if (c.movie) {
            EXPECT_EQ(openedVideos, QStringList{c.path});
        } else {
            ASSERT_TRUE(QTest::qWaitFor([&] { return !opened.empty(); }, 10000));
            EXPECT_TRUE(openedVideos.isEmpty());
        }
    }
    // The dialog offers both kinds, and its label names both.
    const QString filter = CaptureCoordinator::imageOrVideoFilter();
    for (const char* glob : {"*.png", "*.jpg", "*.mp4", "*.mov", "*.m4v"})
        EXPECT_TRUE(filter.contains(QLatin1String(glob))) << glob;
    const QString label = filter.section(QStringLiteral(" ("), 0, 0);
    EXPECT_TRUE(label.contains(L("Hình ảnh"))) << label.toStdString();
    EXPECT_TRUE(label.contains(L("Video"))) << label.toStdString();
}

} // namespace

TEST_F(CaptureCoordinatorTest, RecordingRequestsStartTheRecorderOrStopIt)
{
    coordinator->toggleRecording(false);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].screen, CaptureCoordinator::screenUnderMouse());
    EXPECT_FALSE(starts[0].rect);
    EXPECT_TRUE(starts[0].sound);

    // A second request while recording stops it, whatever it asks for.
    recording = true;
    coordinator->toggleRecording(true);
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(AreaSelector::current(), nullptr);
    recording = false;

    // An area is chosen on the live screens: nothing is grabbed first.
    coordinator->toggleRecording(true);
    SelectionView* view = awaitSelector();
    ASSERT_TRUE(view);
    EXPECT_FALSE(view->hasFrozenImage());
    EXPECT_EQ(grabs, 0);
    dragOn(view, {300, 20}, {40, 150});
    ASSERT_TRUE(QTest::qWaitFor([&] { return starts.size() == 2; }, 10000));
    EXPECT_EQ(starts[1].screen, screen);
    EXPECT_EQ(
        starts[1].rect, QRect(screen->geometry().topLeft() + QPoint(40, 20), QSize(260, 130)));
    EXPECT_TRUE(starts[1].sound);

    // Space takes the whole screen, which is recorded as such; Escape starts nothing.
    coordinator->toggleRecording(true);
    view = awaitSelector();
    ASSERT_TRUE(view);
    QTest::keyClick(view, Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return starts.size() == 3; }, 10000));
    EXPECT_FALSE(starts[2].rect);
    coordinator->toggleRecording(true);
    view = awaitSelector();
    ASSERT_TRUE(view);
    QTest::keyClick(view, Qt::Key_Escape);
    ASSERT_TRUE(selectorAnswered());
    EXPECT_EQ(starts.size(), 3u);

    // The debug stop comes from the event loop.
    coordinator->stopRecordingTask();
    EXPECT_EQ(stops, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return stops == 2; }, 10000));
}

TEST_F(CaptureCoordinatorTest, WithoutACompositorTheRecordingAreaIsChosenOnFrozenScreens)
{
    // Without a compositor the dimming over the live screens would show black.
    const struct {
        bool compositor;
        bool frozen;
    } cases[] = {{true, false}, {false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.compositor);
        compositor = c.compositor;
        grabs = 0;
        const size_t before = starts.size();
        coordinator->toggleRecording(true);
        SelectionView* view = awaitSelector();
        ASSERT_TRUE(view);
        EXPECT_EQ(view->hasFrozenImage(), c.frozen);
        EXPECT_EQ(grabs > 0, c.frozen);
        // The area recorded is the one chosen either way.
        dragOn(view, {300, 20}, {40, 150});
        ASSERT_TRUE(QTest::qWaitFor([&] { return starts.size() == before + 1; }, 10000));
        EXPECT_EQ(starts.back().rect,
            QRect(screen->geometry().topLeft() + QPoint(40, 20), QSize(260, 130)));
    }
}

TEST_F(CaptureCoordinatorTest, AFinishedRecordingIsFiledAnnouncedAndOpened)
{
    const test::NumberForms numbers;
    QTemporaryDir dir;
    const QString path = dir.filePath("Screen Recording 1.mp4");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(2500, 'x'));
    file.close();
    const QString gone = dir.filePath("Screen Recording 2.mp4");

    coordinator->recordingFinished(path);
    coordinator->recordingFinished(gone);
    ASSERT_EQ(clips.size(), 2u);
    EXPECT_EQ(clips[0].kind, ClipKind::file);
    EXPECT_EQ(clips[0].filePaths, QStringList{path});
    EXPECT_EQ(clips[0].title, QStringLiteral("Screen Recording 1"));
    EXPECT_EQ(clips[0].sourceAppName, QStringLiteral("Velmoratix"));
    EXPECT_EQ(clips[0].byteSize, 2500);
    EXPECT_EQ(clips[0].copyCount, 1);
    EXPECT_FALSE(clips[0].text || clips[0].imageFile);
    EXPECT_NE(clips[0].id, clips[1].id);
    // A size that cannot be read files the clip all the same, as nothing.
    EXPECT_EQ(clips[1].byteSize, 0);
    EXPECT_EQ(flashes.value(0), QStringLiteral("Video saved · 2.5 kB"));
    EXPECT_TRUE(flashes.value(1).startsWith(QStringLiteral("Video saved · 0")));
    EXPECT_EQ(openedVideos, (QStringList{path, gone}));
}
