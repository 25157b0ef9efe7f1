#include "clipboard/OCR.h"
#include "clipboard/TextPicture.h"
#include "platform/linux/TesseractTextRecognizer.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{

struct HelperRun {
    int status = -1;
    QByteArray output;
};

HelperRun runHelper(const QStringList& arguments)
{
    QProcess helper;
    // As a desktop session would start it: with no display at all.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    helper.setProcessEnvironment(env);
    helper.start(VX_EXECUTABLE, QStringList{"--ocr-helper"} + arguments);
    if (!helper.waitForFinished(60000) || helper.exitStatus() != QProcess::NormalExit)
        return {};
    return {helper.exitCode(), helper.readAllStandardOutput()};
}

} // namespace

TEST(OcrHelper, ReadsVietnameseAndEnglishExactlyAtBothLevels)
{
    QTemporaryDir dir;
    const QString image
        = saveTextPicture(dir.filePath("text.png"), {"Xin chào", "The quick brown fox jumps"});
    for (const char* mode : {"fast", "accurate"}) {
        const HelperRun run = runHelper({mode, image});
        EXPECT_EQ(run.status, 0) << mode;
        EXPECT_EQ(QString::fromUtf8(run.output), "Xin chào\nThe quick brown fox jumps") << mode;
    }
}

TEST(OcrHelper, ExitsWithOneOnBadArgumentsAndUnreadableFiles)
{
    QTemporaryDir dir;
    QFile text(dir.filePath("not-an-image.png"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("plain words, no picture");
    text.close();

    EXPECT_EQ(runHelper({"fast"}).status, 1);
    EXPECT_EQ(runHelper({}).status, 1);
    EXPECT_EQ(runHelper({"fast", text.fileName()}).status, 1);
    EXPECT_EQ(runHelper({"accurate", dir.filePath("missing.png")}).status, 1);

    // No text is an answer too: status 0 and nothing written.
    const QString blank = saveTextPicture(dir.filePath("blank.png"), {});
    const HelperRun run = runHelper({"accurate", blank});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, QByteArray());
}

TEST(OcrHelper, TheWarmUpPictureIsReadAndLeavesNoFileBehind)
{
    QTemporaryDir dir;
    QSettings defaults(dir.filePath("settings.conf"), QSettings::IniFormat);
    OCR ocr(defaults, VX_EXECUTABLE, OCR::systemVersionText(*TextRecognizer::create()));
    // What is checked here is the warm-up's reading and its file, not its priority.
    ocr.setWarmUpPriority(OcrHelperProcess::Priority::normal);
    ocr.warmUpIfNeeded();
    EXPECT_TRUE(waitUntil([&] { return ocr.isAccurateWarm(); }, 60000));

    const QString folder
        = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + "/Velmoratix";
    EXPECT_EQ(QFile::permissions(folder) & 0x0077, 0) << "the folder is the user's alone";
    EXPECT_TRUE(
        waitUntil([&] { return QDir(folder).entryList({"vx-ocr-*"}, QDir::Files).isEmpty(); }));
}

TEST(OcrHelper, FastReadsLatinScriptsAndAccurateEveryInstalledLanguage)
{
    struct Case {
        QStringList installed;
        const char* fast;
        const char* accurate;
    };
    const Case cases[] = {
        {{"eng", "osd", "vie"}, "vie+eng", "vie+eng"},
        {{"chi_sim", "eng", "fra", "jpn", "kor", "osd", "vie"}, "vie+eng",
            "vie+eng+jpn+chi_sim+kor+fra"},
        {{"eng", "equ"}, "eng", "eng"},
        {{"jpn"}, "", "jpn"},
        {{}, "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(
            TesseractTextRecognizer::languagesFor(RecognitionLevel::fast, c.installed), c.fast);
        EXPECT_EQ(TesseractTextRecognizer::languagesFor(RecognitionLevel::accurate, c.installed),
            c.accurate);
    }
}
