#include "clipboard/OCR.h"
#include "clipboard/OcrHelperProcess.h"
#include "platform/linux/TesseractTextRecognizer.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <csignal>
#include <gtest/gtest.h>

namespace
{

QStringList warnings;

void recordWarning(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    // Only the runner's own lines: Qt has its own warnings about the environment.
    if (type == QtWarningMsg && message.startsWith("Velmoratix OCR"))
        warnings.append(message);
}

constexpr int kWarmUpWaitMs = 60000;

// The runner with the fake child as its helper program, scripted per test.
class OcrRunner : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        qputenv("VX_FAKE_OCR", QFile::encodeName(dir.filePath("script")));
        warnings.clear();
        previousHandler = qInstallMessageHandler(recordWarning);
    }
    void TearDown() override { qInstallMessageHandler(previousHandler); }

    std::unique_ptr<OCR> makeOcr(
        const QString& systemVersion = "System 1", const QString& executable = VX_FAKE_OCR_CHILD)
    {
        return std::make_unique<OCR>(defaults, executable, systemVersion, timeouts);
    }
    void script(const QByteArray& lines)
    {
        QFile f(dir.filePath("script"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(lines);
    }
    // The children started so far, as "<mode> <pid> <OMP_THREAD_LIMIT>".
    QStringList runs() const
    {
        QFile f(dir.filePath("script.log"));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
    QStringList modes() const
    {
        QStringList result;
        for (const QString& run : runs())
            result.append(run.section(u' ', 0, 0));
        return result;
    }
    void clearRuns() { QFile::remove(dir.filePath("script.log")); }

    struct Result {
        std::optional<QString> text;
        qint64 elapsedMs = 0;
    };
    Result recognize(OCR& ocr)
    {
        bool done = false;
        bool calledInside = true;
        Result result;
        QElapsedTimer clock;
        clock.start();
        ocr.recognize(dir.filePath("image.png"), [&](const std::optional<QString>& text) {
            result.text = text;
            result.elapsedMs = clock.elapsed();
            done = true;
        });
        calledInside = done;
        EXPECT_FALSE(calledInside) << "the completion must not run inside recognize()";
        EXPECT_TRUE(waitUntil([&] { return done; }, 20000));
        return result;
    }
    // The whole outcome, which tells a run out of time from a failure.
    std::pair<OcrOutcome, qint64> outcomeOf(OCR& ocr)
    {
        std::optional<OcrOutcome> outcome;
        QElapsedTimer clock;
        clock.start();
        qint64 elapsed = 0;
        ocr.recognizeOutcome(dir.filePath("image.png"), [&](const OcrOutcome& o) {
            outcome = o;
            elapsed = clock.elapsed();
        });
        EXPECT_TRUE(waitUntil([&] { return outcome.has_value(); }, 20000));
        return {outcome.value_or(OcrOutcome{}), elapsed};
    }
    // A picture of `size` where the runs read: only its size matters to the runner.
    void picture(QSize size)
    {
        QImage image(size, QImage::Format_Grayscale8);
        image.fill(255);
        ASSERT_TRUE(image.save(dir.filePath("image.png")));
    }
    QVariant stored(const char* key) const { return defaults.value(key); }

    QTemporaryDir dir;
    QSettings defaults{dir.filePath("settings.conf"), QSettings::IniFormat};
    // A warm-up runs at the lowest priority, which on a busy machine waits seconds for a
    // processor: its time-out is long unless a test is about that time-out.
    OcrTimeouts timeouts{.accurateWarmMs = 1000,
        .accurateColdMs = 2500,
        .fastMs = 1500,
        .warmUpMs = kWarmUpWaitMs,
        .killAfterMs = 1500};
    QtMessageHandler previousHandler = nullptr;
};

bool processExists(qint64 pid)
{
    return ::kill(pid_t(pid), 0) == 0;
}

} // namespace

TEST_F(OcrRunner, AHungWarmAccurateRunFallsBackToFastAndIsKilledLater)
{
    auto ocr = makeOcr();
    defaults.setValue("ocrAccurateWarmFor", ocr->buildFingerprint());
    script("accurate hang\nfast text Hello fast\n");

    const Result result = recognize(*ocr);
    EXPECT_EQ(result.text, "Hello fast");
    // The warm time-out, not the cold one.
    EXPECT_GE(result.elapsedMs, 1000);
    EXPECT_LT(result.elapsedMs, 2500);
    EXPECT_EQ(warnings,
        QStringList{"Velmoratix OCR (accurate) still loading after 1s; using "
                    "fallback this time"});

    ASSERT_EQ(runs().size(), 2);
    EXPECT_EQ(modes(), (QStringList{"accurate", "fast"}));
    // Every child runs the engine on one core.
    EXPECT_TRUE(runs()[0].endsWith(" 1") && runs()[1].endsWith(" 1"))
        << runs().join("; ").toStdString();
    // The hung child is left its grace period, then killed.
    const qint64 hung = runs()[0].section(u' ', 1, 1).toLongLong();
    EXPECT_TRUE(processExists(hung));
    EXPECT_TRUE(waitUntil([&] { return !processExists(hung); }, 5000));
    // A time-out records nothing.
    EXPECT_FALSE(stored("ocrAccurateFailedOn").isValid());
    EXPECT_TRUE(ocr->isAccurateWarm());
}

TEST_F(OcrRunner, AColdModelIsGivenLongerAndAnAnswerMakesItWarm)
{
    auto ocr = makeOcr();
    script("accurate late 1600 Accurate answer\nfast text Fast answer\n");
    ASSERT_FALSE(ocr->isAccurateWarm());

    // Cold: 1.6 s fits in the cold time-out.
    EXPECT_EQ(recognize(*ocr).text, "Accurate answer");
    EXPECT_EQ(modes(), QStringList{"accurate"});
    EXPECT_EQ(stored("ocrAccurateWarmFor").toString(), ocr->buildFingerprint());
    EXPECT_TRUE(ocr->isAccurateWarm());

    // Warm: the same 1.6 s overruns, and the fast level answers.
    clearRuns();
    EXPECT_EQ(recognize(*ocr).text, "Fast answer");
    EXPECT_EQ(modes(), (QStringList{"accurate", "fast"}));
}

TEST_F(OcrRunner, AnOverranAccurateRunThatAnswersWhileTheFastOneReadsGivesTheText)
{
    auto ocr = makeOcr();
    ocr->markAccurateWarm();
    // Overran at 1 s; the fast run, started then, would have until 2.5 s.
    script("accurate late 1800 Accurate page\nfast hang\n");
    const auto [outcome, elapsed] = outcomeOf(*ocr);
    EXPECT_EQ(outcome.kind, OcrOutcome::Kind::text);
    EXPECT_EQ(outcome.text, "Accurate page");
    EXPECT_LT(elapsed, 2500);
    ASSERT_EQ(modes(), (QStringList{"accurate", "fast"}));
    // The fast run is not left reading for nothing.
    const qint64 fast = runs()[1].section(u' ', 1, 1).toLongLong();
    EXPECT_TRUE(waitUntil([&] { return !processExists(fast); }, 5000));
}

TEST_F(OcrRunner, RunningOutOfTimeIsToldApartFromFailing)
{
    using Kind = OcrOutcome::Kind;
    const struct {
        QByteArray script;
        Kind expected;
    } cases[] = {
        {"accurate hang\nfast hang\n", Kind::timedOut},
        {"accurate hang\nfast fail\n", Kind::timedOut},
        {"accurate fail\nfast hang\n", Kind::timedOut},
        {"accurate fail\nfast fail\n", Kind::failed},
        {"accurate garbage\nfast garbage\n", Kind::failed},
        {"accurate hang\nfast text Fast\n", Kind::text},
        // The fast level seeing nothing is no answer for a picture the accurate one did
        // not finish.
        {"accurate hang\nfast text\n", Kind::timedOut},
        {"accurate fail\nfast text\n", Kind::text},
        {"accurate crash\nfast crash\n", Kind::failed},
    };
    for (const auto& c : cases) {
        defaults.clear();
        script(c.script);
        auto ocr = makeOcr();
        ocr->markAccurateWarm();
        EXPECT_EQ(outcomeOf(*ocr).first.kind, c.expected) << c.script.constData();
    }
}

TEST_F(OcrRunner, ALargerPictureIsGivenMoreTime)
{
    timeouts.perMegapixelMs = 1000;
    script("accurate late 1800 Whole page\nfast text Fast\n");
    const struct {
        QSize size;
        QString expected;
        QStringList modes;
    } cases[] = {
        {{200, 100}, "Fast", {"accurate", "fast"}},
        // Two million pixels: 1 s + 2 s for the warm accurate run.
        {{2000, 1000}, "Whole page", {"accurate"}},
    };
    for (const auto& c : cases) {
        picture(c.size);
        clearRuns();
        auto ocr = makeOcr();
        ocr->markAccurateWarm();
        EXPECT_EQ(ocr->sizeAllowanceMs(dir.filePath("image.png")),
            c.size.width() * c.size.height() / 1000);
        EXPECT_EQ(recognize(*ocr).text, c.expected);
        EXPECT_EQ(modes(), c.modes);
    }
}

TEST_F(OcrRunner, OnlyAModelThatBecomesWarmIsWrittenToTheSettingsFile)
{
    auto ocr = makeOcr();
    script("accurate text Hello\n");
    const QString file = dir.filePath("settings.conf");

    EXPECT_EQ(recognize(*ocr).text, "Hello");
    // On disk at once.
    EXPECT_EQ(QSettings(file, QSettings::IniFormat).value("ocrAccurateWarmFor").toString(),
        ocr->buildFingerprint());

    // Every write rewrites and flushes the whole file on the main thread, which a burst
    // of copied screenshots would wait for image after image.
    ASSERT_TRUE(QFile::remove(file));
    EXPECT_EQ(recognize(*ocr).text, "Hello");
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(ocr->isAccurateWarm());
}

TEST_F(OcrRunner, AnAccurateRunThatOverranButSucceedsStillWarmsTheModel)
{
    timeouts.killAfterMs = 4000;
    auto ocr = makeOcr();
    script("accurate late 3500 Late answer\nfast text Fast answer\n");

    EXPECT_EQ(recognize(*ocr).text, "Fast answer");
    EXPECT_FALSE(ocr->isAccurateWarm());
    EXPECT_TRUE(waitUntil([&] { return ocr->isAccurateWarm(); }, 5000));
    EXPECT_FALSE(stored("ocrAccurateFailedOn").isValid());
}

TEST_F(OcrRunner, AnAccurateFailureLeavesOnlyTheFastLevelOnThatSystem)
{
    auto ocr = makeOcr("System 1");
    script("accurate fail\nfast text Fast answer\n");

    EXPECT_EQ(recognize(*ocr).text, "Fast answer");
    EXPECT_EQ(stored("ocrAccurateFailedOn").toString(), "System 1");
    EXPECT_FALSE(ocr->accurateAllowed());

    clearRuns();
    EXPECT_EQ(recognize(*ocr).text, "Fast answer");
    EXPECT_EQ(modes(), QStringList{"fast"});
    // No warm-up on this system either: no helper is started.
    const qsizetype helpers = ocr->findChildren<OcrHelperProcess*>().size();
    ocr->warmUpIfNeeded();
    EXPECT_EQ(ocr->findChildren<OcrHelperProcess*>().size(), helpers);
    EXPECT_EQ(modes(), QStringList{"fast"});

    // After a system update the accurate level is tried again, starting with the warm-up.
    clearRuns();
    auto updated = makeOcr("System 2");
    EXPECT_TRUE(updated->accurateAllowed());
    script("accurate text Xin chào\n");
    updated->warmUpIfNeeded();
    EXPECT_TRUE(waitUntil([&] { return updated->isAccurateWarm(); }, kWarmUpWaitMs));
    EXPECT_EQ(modes(), QStringList{"accurate"});
}

TEST_F(OcrRunner, GivesNothingWhenBothLevelsFailAndEmptyTextWhenThereIsNone)
{
    struct Case {
        QByteArray script;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {"accurate fail\nfast fail\n", std::nullopt},
        {"accurate fail\nfast garbage\n", std::nullopt},
        {"accurate fail\nfast hang\n", std::nullopt},
        {"accurate garbage\nfast text Fast\n", QString("Fast")},
        {"accurate text\n", QString("")},
    };
    for (const Case& c : cases) {
        defaults.clear();
        script(c.script);
        auto ocr = makeOcr();
        EXPECT_EQ(recognize(*ocr).text, c.expected) << c.script.constData();
    }
}

TEST_F(OcrRunner, FailsWithoutAHelperProgram)
{
    auto ocr = makeOcr("System 1", QString());
    EXPECT_EQ(recognize(*ocr).text, std::nullopt);
    EXPECT_TRUE(runs().isEmpty());
}

TEST_F(OcrRunner, FingerprintNamesTheSystemTheExecutableAndItsTime)
{
    const QString executable = dir.filePath("velmoratix");
    ASSERT_TRUE(QFile::copy(VX_FAKE_OCR_CHILD, executable));
    const auto touch = [&](qint64 ms) {
        QFile f(executable);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc()),
            QFileDevice::FileModificationTime));
    };
    touch(1'700'000'000'500);
    auto ocr = makeOcr("System 1", executable);
    EXPECT_EQ(ocr->buildFingerprint(), "System 1|" + executable + "|1700000000.5");
    touch(1'700'000'000'000);
    EXPECT_EQ(ocr->buildFingerprint(), "System 1|" + executable + "|1700000000.0");
    EXPECT_EQ(makeOcr("System 1", QString())->buildFingerprint(), "System 1||0.0");

    // A new build of the program makes the model cold again.
    defaults.setValue("ocrAccurateWarmFor", ocr->buildFingerprint());
    EXPECT_TRUE(ocr->isAccurateWarm());
    touch(1'700'000'100'000);
    EXPECT_FALSE(ocr->isAccurateWarm());
}

TEST_F(OcrRunner, WarmUpAtLaunchRunsOnlyWhenTheModelIsCold)
{
    defaults.setValue("ocrAccurateBrokenOn", "old");
    auto ocr = makeOcr();

    // Overran: nothing is recorded.
    timeouts.warmUpMs = 300;
    script("accurate hang\n");
    auto impatient = makeOcr();
    impatient->warmUpIfNeeded();
    EXPECT_FALSE(stored("ocrAccurateBrokenOn").isValid());
    EXPECT_TRUE(waitUntil([&] { return warnings.size() == 1; }));
    EXPECT_FALSE(stored("ocrAccurateWarmFor").isValid());
    EXPECT_FALSE(stored("ocrAccurateFailedOn").isValid());
    // On a busy machine the abandoned child may only now be starting: it is ended with its
    // runner, so that it neither reads the next script nor counts among the next runs.
    impatient.reset();

    script("accurate text anything\n");
    clearRuns();
    ocr->warmUpIfNeeded();
    EXPECT_TRUE(waitUntil([&] { return ocr->isAccurateWarm(); }, kWarmUpWaitMs));
    EXPECT_EQ(modes(), QStringList{"accurate"});

    // Warm: no run.
    clearRuns();
    const qsizetype helpers = ocr->findChildren<OcrHelperProcess*>().size();
    ocr->warmUpIfNeeded();
    EXPECT_EQ(ocr->findChildren<OcrHelperProcess*>().size(), helpers);
    EXPECT_TRUE(runs().isEmpty());
}

TEST_F(OcrRunner, InstallingALanguageModelChangesTheSystemVersion)
{
    // A language pack installed after an accurate failure lets the accurate level try again.
    const QString models = dir.filePath("tessdata");
    ASSERT_TRUE(QDir().mkpath(models));
    const auto install = [&](const QString& name) {
        QFile f(models + "/" + name + ".traineddata");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    };
    install("eng");
    install("vie");
    TesseractTextRecognizer recognizer(models);
    const QString before = OCR::systemVersionText(recognizer);
    makeOcr(before)->markAccurateFailed();
    EXPECT_FALSE(makeOcr(OCR::systemVersionText(recognizer))->accurateAllowed());

    install("jpn");
    EXPECT_TRUE(makeOcr(OCR::systemVersionText(recognizer))->accurateAllowed());
}
