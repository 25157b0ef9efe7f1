#include "imagedoc/ImageSmarts.h"

#include "platform/FaceDetector.h"
#include "platform/ForegroundSegmenter.h"

#include <QSemaphore>
#include <QStringList>
#include <atomic>
#include <gtest/gtest.h>

namespace
{

// An engine for both levels at once: the accurate reading waits `accurateDelayMs` and
// then answers `accurateLines` (or fails); the fast one answers at once. Safe to call
// from two threads.
class TimedRecognizer final : public TextRecognizer
{
public:
    int accurateDelayMs = 0;
    bool accurateFails = false;
    std::atomic<int> accurateCalls{0};

    std::optional<QString> recognize(const QImage&, RecognitionLevel) override { return QString(); }
    std::optional<QList<RecognizedLine>> recognizeLines(
        const QImage&, RecognitionLevel level) override
    {
        if (level == RecognitionLevel::fast)
            return QList<RecognizedLine>{{QStringLiteral("fast"), QRectF(0, 0, 4, 1), {}}};
        ++accurateCalls;
        QSemaphore().tryAcquire(1, accurateDelayMs);
        if (accurateFails)
            return std::nullopt;
        return QList<RecognizedLine>{{QStringLiteral("accurate"), QRectF(0, 0, 8, 1), {}}};
    }
    QString versionText() override { return {}; }
};

// One box per character, each 10 pixels wide, on a line at y 100.
RecognizedLine lineOf(const QString& text, double x = 0)
{
    RecognizedLine line{text, QRectF(x, 100, 10 * text.size(), 20), {}};
    for (qsizetype i = 0; i < text.size(); ++i)
        line.characterBoxes.append(text[i] == u' ' ? QRectF() : QRectF(x + 10 * i, 100, 10, 20));
    return line;
}

QStringList rangeTexts(const QString& text)
{
    QStringList found;
    for (const auto& [start, length] : ImageSmarts::sensitiveRanges(text, QStringLiteral("US")))
        found.append(text.mid(start, length));
    return found;
}

} // namespace

TEST(ImageSmarts, SensitiveRangesOfEachKind)
{
    struct Case {
        const char* text;
        QStringList found;
    };
    const Case cases[] = {
        // Detector matches first (the e-mail as a link), then the e-mail pattern.
        {"write to ME@EXAMPLE.COM today", {"ME@EXAMPLE.COM", "ME@EXAMPLE.COM"}},
        {"see https://example.com/a?b=1.", {"https://example.com/a?b=1"}},
        {"or www.velmoratix.io, thanks", {"www.velmoratix.io"}},
        // The whole number is a phone number; its digits alone form a run too.
        {"call +1 (650) 253-0000 now", {"+1 (650) 253-0000", "253-0000"}},
        {"ref 12 34-56 ok", {"12 34-56"}},
        {"only 12345 here", {}},
        {"ping @abc", {"@abc"}},
        {"ab@cd", {}},
        {"x@ab", {}},
        {"key sk_live_abcdEFGH1234 end", {"sk_live_abcdEFGH1234"}},
        {"token ghp_0123456789abcdef", {"ghp_0123456789abcdef"}},
        {"xoxb-abcdefgh-xyz", {"xoxb-abcdefgh-xyz"}},
        {"sk_short", {}},
        {"nothing to hide", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rangeTexts(QString::fromUtf8(c.text)), c.found) << c.text;
}

TEST(ImageSmarts, MergeIsOnePassInLeftEdgeOrder)
{
    // Left edges A < C < B; C clear of A, B overlapping both: A takes B, C stays apart.
    const QRectF a(0, 0, 30, 10);
    const QRectF c(5, 20, 10, 10);
    const QRectF b(10, 5, 10, 20);
    EXPECT_EQ(ImageSmarts::merged({b, c, a}), (QList<QRectF>{a.united(b), c}));
    EXPECT_EQ(ImageSmarts::merged({QRectF(50, 0, 5, 5), QRectF(0, 0, 5, 5)}),
        (QList<QRectF>{QRectF(0, 0, 5, 5), QRectF(50, 0, 5, 5)}));
}

TEST(ImageSmarts, SensitiveRectsCoverTheMatchedCharactersGrownByThree)
{
    const QList<RecognizedLine> lines = {
        lineOf(QStringLiteral("mail a@bc.de now")),
        lineOf(QStringLiteral("nothing here"), 0),
        lineOf(QStringLiteral("id 123456 and 99-88-77"), 400),
    };
    const QList<QRectF> rects = ImageSmarts::sensitiveRectsOf(lines, QStringLiteral("US"));
    // "a@bc.de" is characters 5-11; the three ranges of it (link, pattern, and the bare
    // domain) merge into one. The two digit runs are apart.
    EXPECT_EQ(rects,
        (QList<QRectF>{QRectF(50 - 3, 97, 70 + 6, 26), QRectF(430 - 3, 97, 60 + 6, 26),
            QRectF(540 - 3, 97, 80 + 6, 26)}));
}

TEST(ImageSmarts, LinesDropBlankTextButKeepLeadingSpaces)
{
    const QList<RecognizedLine> recognized = {
        {QStringLiteral("  \t "), QRectF(0, 0, 5, 5), {}},
        {QStringLiteral("  kept"), QRectF(1, 0, 0, 5), {}},
        {QStringLiteral("\n"), QRectF(0, 0, 5, 5), {}},
    };
    const QList<ImageSmarts::Line> lines = ImageSmarts::linesOf(recognized);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].text, QStringLiteral("  kept"));
    EXPECT_EQ(lines[0].rect, QRectF(1, 0, 0, 5));
    EXPECT_EQ(lines[1].text, QStringLiteral("\n"));
}

TEST(ImageSmarts, AccurateFirstWithinItsWaitThenFast)
{
    struct Case {
        const char* name;
        bool allowed;
        bool warm;
        int delayMs;
        bool fails;
        const char* expected;
        int accurateCalls;
    };
    const Case cases[] = {
        {"answers in time", true, true, 0, false, "accurate", 1},
        {"cold gets the long wait", true, false, 300, false, "accurate", 1},
        {"warm wait runs out", true, true, 300, false, "fast", 1},
        {"accurate fails", true, true, 0, true, "fast", 1},
        {"accurate not allowed", false, false, 0, false, "fast", 0},
    };
    for (const Case& c : cases) {
        auto engine = std::make_shared<TimedRecognizer>();
        engine->accurateDelayMs = c.delayMs;
        engine->accurateFails = c.fails;
        auto reports = std::make_shared<QSemaphore>();
        auto answered = std::make_shared<std::atomic<int>>(0);
        ImageSmarts::Accurate accurate;
        accurate.allowed = c.allowed;
        accurate.warm = c.warm;
        accurate.warmMs = 100;
        accurate.coldMs = 5000;
        accurate.finished = [reports, answered](bool ok) {
            *answered += ok ? 1 : 0;
            reports->release();
        };
        QImage image(10, 10, QImage::Format_RGB32);
        const QList<RecognizedLine> lines = ImageSmarts::observations(image, engine, accurate);
        ASSERT_EQ(lines.size(), 1) << c.name;
        EXPECT_EQ(lines[0].text, QLatin1String(c.expected)) << c.name;
        // A reading that came too late still reports how it went.
        EXPECT_EQ(reports->tryAcquire(1, c.accurateCalls ? 2000 : 50), c.accurateCalls == 1)
            << c.name;
        EXPECT_EQ(*answered, c.accurateCalls == 1 && !c.fails ? 1 : 0) << c.name;
        EXPECT_EQ(engine->accurateCalls, c.accurateCalls) << c.name;
    }
}

TEST(ImageSmarts, FacesAreEnlargedAboutTheirCentre)
{
    EXPECT_EQ(ImageSmarts::enlargedFace(QRectF(200, 100, 100, 100)), QRectF(182, 75, 136, 150));

    struct Detector final : FaceDetector {
        std::optional<QList<QRect>> faces;
        std::optional<QList<QRect>> detect(const QImage&) override { return faces; }
    } detector;
    const QImage image(50, 50, QImage::Format_RGB32);
    EXPECT_TRUE(ImageSmarts::faceRects(image, detector).isEmpty());
    detector.faces = QList<QRect>{QRect(0, 0, 50, 20)};
    EXPECT_EQ(ImageSmarts::faceRects(image, detector), (QList<QRectF>{QRectF(-9, -5, 68, 30)}));
}

TEST(ImageSmarts, RemoveBackgroundAppliesTheMaskOrGivesNothing)
{
    struct Segmenter final : ForegroundSegmenter {
        std::optional<QImage> mask;
        std::optional<QImage> foregroundMask(const QImage&) override { return mask; }
    } segmenter;
    QImage image(4, 2, QImage::Format_RGB32);
    image.fill(Qt::red);

    EXPECT_FALSE(ImageSmarts::removeBackground(image, segmenter)) << "segmentation failed";
    QImage mask(4, 2, QImage::Format_Grayscale8);
    mask.fill(0);
    segmenter.mask = mask;
    EXPECT_FALSE(ImageSmarts::removeBackground(image, segmenter)) << "no foreground";

    mask.setPixelColor(1, 1, Qt::white);
    segmenter.mask = mask;
    const std::optional<QImage> cut = ImageSmarts::removeBackground(image, segmenter);
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->size(), image.size());
    EXPECT_EQ(cut->pixelColor(1, 1), QColor(Qt::red));
    EXPECT_EQ(cut->pixelColor(0, 0).alpha(), 0);
    EXPECT_FALSE(ImageSmarts::removeBackground(QImage(), segmenter));
}
