#include "imagedoc/ImageAnalysis.h"

#include "platform/FaceDetector.h"
#include "platform/ForegroundSegmenter.h"
#include "platform/TextRecognizer.h"
#include "platform/linux/OpenCvFaceDetector.h"
#include "platform/linux/TesseractTextRecognizer.h"

#include <QFile>
#include <QFontMetrics>
#include <QPainter>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <mutex>

namespace
{

// Wraps a face detector to tell which thread it ran on.
class ThreadNotingDetector final : public FaceDetector
{
public:
    explicit ThreadNotingDetector(std::unique_ptr<FaceDetector> inner)
        : inner_(std::move(inner))
    {
    }
    std::atomic<bool> ranOnGuiThread{false};
    std::atomic<int> runs{0};

    std::optional<QList<QRect>> detect(const QImage& image) override
    {
        ranOnGuiThread = QThread::currentThread() == qApp->thread();
        ++runs;
        return inner_->detect(image);
    }

private:
    std::unique_ptr<FaceDetector> inner_;
};

QFont documentFont()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(28);
    return font;
}

// Where `text` lands when drawn at `baseline` with the document font.
QRect inkOf(const QString& text, QPoint baseline)
{
    return QFontMetrics(documentFont()).tightBoundingRect(text).translated(baseline);
}

class ImageAnalysisTest : public ::testing::Test
{
protected:
    ImageAnalysisTest()
        : settings(dir.filePath(QStringLiteral("settings.conf")), QSettings::IniFormat)
        , ocr(settings, QString(), QStringLiteral("test system"))
    {
        detector = std::make_shared<ThreadNotingDetector>(FaceDetector::create());
        engines = {TextRecognizer::create(), detector, ForegroundSegmenter::create()};
    }

    // Runs one analysis and waits for its result on this (the GUI) thread.
    template <typename T, typename Start> T await(Start start)
    {
        std::optional<T> result;
        bool onGuiThread = false;
        QObject receiver;
        start(&receiver, [&](T value) {
            onGuiThread = QThread::currentThread() == qApp->thread();
            result = std::move(value);
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 120'000));
        EXPECT_TRUE(onGuiThread);
        return result.value_or(T());
    }

    QTemporaryDir dir;
    QSettings settings;
    OCR ocr;
    std::shared_ptr<ThreadNotingDetector> detector;
    ImageAnalysis::Engines engines;
};

} // namespace

TEST_F(ImageAnalysisTest, LinesInTwoLanguagesWithTheirBoxes)
{
    const QStringList texts = {
        QStringLiteral("The quick brown fox jumps"), QStringLiteral("Xin chào các bạn thân mến")};
    const QPoint baselines[] = {{30, 70}, {30, 150}};
    QImage image(900, 220, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setFont(documentFont());
        painter.setPen(Qt::black);
        for (int i = 0; i < 2; ++i)
            painter.drawText(baselines[i], texts[i]);
    }
    ImageAnalysis analysis(ocr, engines);
    const auto lines = await<QList<ImageSmarts::Line>>(
        [&](QObject* receiver, auto done) { analysis.lines(image, receiver, done); });
    ASSERT_EQ(lines.size(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(lines[i].text, texts[i]);
        const QRect ink = inkOf(texts[i], baselines[i]);
        const QRectF box = lines[i].rect;
        EXPECT_NEAR(box.left(), ink.left(), 3) << i;
        EXPECT_NEAR(box.top(), ink.top(), 3) << i;
        EXPECT_NEAR(box.right(), ink.right() + 1, 3) << i;
        EXPECT_NEAR(box.bottom(), ink.bottom() + 1, 3) << i;
    }
    // The accurate reading answered, so the OCR now knows it is warm on this build.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ocr.isAccurateWarm(); }, 10000));

    // An image that cannot be read gives nothing, not a crash.
    EXPECT_TRUE((await<QList<ImageSmarts::Line>>([&](QObject* receiver, auto done) {
        analysis.lines(QImage(), receiver, done);
    }).isEmpty()));
}

TEST_F(ImageAnalysisTest, EverySensitiveItemOnceAndNothingElse)
{
    struct Row {
        QString label;
        QString item;
    };
    const Row rows[] = {
        {QStringLiteral("Contact: "), QStringLiteral("jane.doe@example.com")},
        {QStringLiteral("Card: "), QStringLiteral("4111 1111 1111 1111")},
        {QStringLiteral("Hanoi: "), QStringLiteral("+84 912 345 678")},
        {QStringLiteral("London: "), QStringLiteral("+44 20 7946 0958")},
        {QStringLiteral("Help: "), QStringLiteral("https://velmoratix.org/help")},
        {QStringLiteral("Meeting moved to Friday afternoon"), QString()},
    };
    QImage image(1000, 480, QImage::Format_RGB32);
    image.fill(Qt::white);
    QList<QRect> items;
    QList<QRect> labels;
    {
        QPainter painter(&image);
        painter.setFont(documentFont());
        painter.setPen(Qt::black);
        const QFontMetrics metrics(documentFont());
        int y = 60;
        for (const Row& row : rows) {
            painter.drawText(30, y, row.label + row.item);
            const QPoint itemStart(30 + metrics.horizontalAdvance(row.label), y);
            labels.append(inkOf(row.label, QPoint(30, y)));
            if (!row.item.isEmpty())
                items.append(inkOf(row.item, itemStart));
            y += 70;
        }
    }
    ImageAnalysis analysis(ocr, engines);
    const auto rects = await<QList<QRectF>>(
        [&](QObject* receiver, auto done) { analysis.sensitiveRects(image, receiver, done); });
    ASSERT_EQ(rects.size(), items.size()) << "one region per item";
    for (const QRect& item : items) {
        int covering = 0;
        for (const QRectF& rect : rects)
            covering += rect.contains(QRectF(item).adjusted(2, 2, -2, -2));
        EXPECT_EQ(covering, 1) << item.x() << "," << item.y();
    }
    for (const QRect& label : labels) {
        for (const QRectF& rect : rects)
            EXPECT_FALSE(rect.intersects(QRectF(label).adjusted(0, 0, -4, 0)))
                << label.x() << "," << label.y();
    }
}

TEST_F(ImageAnalysisTest, OneFaceInAPhotoNoneInABlankImage)
{
    ImageAnalysis analysis(ocr, engines);
    const QImage blank = [] {
        QImage image(640, 480, QImage::Format_RGB32);
        image.fill(QColor(180, 180, 180));
        return image;
    }();
    EXPECT_TRUE((await<QList<QRectF>>([&](QObject* receiver, auto done) {
        analysis.faceRects(blank, receiver, done);
    }).isEmpty()));
    EXPECT_FALSE(detector->ranOnGuiThread);
    EXPECT_EQ(detector->runs, 1);

    if (!QFile::exists(QStringLiteral(VX_FACE_PHOTO)))
        GTEST_SKIP() << "no face photo at " VX_FACE_PHOTO ": the build could not take it from "
                        "Debian's opencv-doc package (apt-get download opencv-doc)";
    const QImage photo(QStringLiteral(VX_FACE_PHOTO));
    ASSERT_FALSE(photo.isNull());
    const auto faces = await<QList<QRectF>>(
        [&](QObject* receiver, auto done) { analysis.faceRects(photo, receiver, done); });
    ASSERT_EQ(faces.size(), 1);
    // The player's face, looking down, about (227-264, 94-131) in the photo.
    EXPECT_TRUE(faces[0].contains(QRectF(230, 100, 30, 28)));
    EXPECT_LT(faces[0].width(), 80);
}

TEST_F(ImageAnalysisTest, ForegroundCoversACentredShapeNotThePlainBackground)
{
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(QColor(235, 235, 230));
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(30, 60, 160));
        painter.drawEllipse(QPointF(200, 150), 80, 60);
    }
    ImageAnalysis analysis(ocr, engines);
    const QImage cut = await<QImage>(
        [&](QObject* receiver, auto done) { analysis.removeBackground(image, receiver, done); });
    ASSERT_EQ(cut.size(), image.size());
    for (const QPoint inside : {QPoint(200, 150), QPoint(140, 150), QPoint(200, 100)})
        EXPECT_EQ(cut.pixelColor(inside).alpha(), 255) << inside.x() << "," << inside.y();
    for (const QPoint outside : {QPoint(5, 5), QPoint(395, 295), QPoint(100, 60), QPoint(300, 250)})
        EXPECT_EQ(cut.pixelColor(outside).alpha(), 0) << outside.x() << "," << outside.y();
    EXPECT_EQ(cut.pixelColor(200, 150).rgb(), QColor(30, 60, 160).rgb());
}

TEST_F(ImageAnalysisTest, MissingModelsGiveNothingAndALogLine)
{
    static std::atomic<bool> faceLogged{false};
    static std::atomic<bool> textLogged{false};
    faceLogged = textLogged = false;
    const QtMessageHandler previous
        = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& message) {
              faceLogged = faceLogged || message.contains(QLatin1String("Face detection"));
              textLogged = textLogged || message.contains(QLatin1String("text recognition failed"));
          });
    engines.faces = std::make_shared<OpenCvFaceDetector>(dir.filePath(QStringLiteral("none.xml")));
    engines.text = std::make_shared<TesseractTextRecognizer>(dir.filePath(QStringLiteral("none")));
    ImageAnalysis analysis(ocr, engines);
    QImage image(100, 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    const auto faces = await<QList<QRectF>>(
        [&](QObject* receiver, auto done) { analysis.faceRects(image, receiver, done); });
    const auto lines = await<QList<ImageSmarts::Line>>(
        [&](QObject* receiver, auto done) { analysis.lines(image, receiver, done); });
    // The accurate reading failed, so it is no longer tried on this system.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !ocr.accurateAllowed(); }, 10000));
    qInstallMessageHandler(previous);
    EXPECT_TRUE(faces.isEmpty());
    EXPECT_TRUE(faceLogged);
    EXPECT_TRUE(lines.isEmpty());
    EXPECT_TRUE(textLogged);
}
