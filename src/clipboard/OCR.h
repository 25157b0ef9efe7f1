#pragma once

#include "clipboard/OcrHelperProcess.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QImage;
class QSettings;
class QTemporaryFile;
class TextRecognizer;

// How long each kind of recognition run may take before the fallback, and how long a
// child that overran is given to finish before it is killed.
struct OcrTimeouts {
    int accurateWarmMs = 10'000;
    int accurateColdMs = 60'000;
    int fastMs = 20'000;
    // Added to the accurate and the fast bound for every million pixels of the picture: a
    // screenful of text takes the engine many times as long as a few lines.
    int perMegapixelMs = 10'000;
    int warmUpMs = 180'000;
    int killAfterMs = 180'000;
};

// Reads the text of images in short-lived child processes of this same executable, so
// that a recogniser that hangs, or takes minutes to load its models after an update, is
// abandoned by killing the child instead of stalling the program. Each request tries the
// accurate level first and, when it fails or overruns, runs the fast one; an accurate run
// that overran keeps working meanwhile, and whichever of the two answers first gives the
// text. Both bounds grow with the size of the picture. What the accurate level did is kept
// in the settings database:
//   ocrAccurateWarmFor   the fingerprint (system, executable) on which it last answered;
//                        it is then given 10 s instead of 60 s
//   ocrAccurateFailedOn  the system version on which it failed; only the fast level runs
//                        there until the system (or a recognition model) changes
// Main thread only; the children do the work and every completion runs on the main thread.
class OCR : public QObject
{
    Q_OBJECT

public:
    using Timeouts = OcrTimeouts;
    // Receives the text, empty when the image holds none, or nothing when both levels
    // failed or overran.
    using Completion = std::function<void(const std::optional<QString>& text)>;

    // `executable` runs the helper mode (empty: every run fails); `systemVersion` names
    // the system and the recogniser as they are now (see systemVersionText()).
    OCR(QSettings& defaults, QString executable, QString systemVersion, Timeouts timeouts = {},
        QObject* parent = nullptr);
    static OCR& shared();
    // Only the program's own entry point knows its executable answers --ocr-helper; it
    // says so before it starts the application. Until then helperExecutable() is empty,
    // so a test program can never launch copies of itself.
    static void useOwnExecutable();
    // The executable to run in helper mode, for the OCR the services object makes.
    static QString helperExecutable();

    // The child's side: `arguments` are those after --ocr-helper, a mode ("fast"; anything
    // else is accurate) and an image path. Writes the text to standard output as UTF-8 and
    // returns the exit status: 0, or 1 for missing arguments, an unreadable image or a
    // recognition error.
    static int helperMain(const QStringList& arguments, TextRecognizer& recognizer);
    static std::optional<QString> performRecognition(
        const QImage& image, bool fast, TextRecognizer& recognizer);

    // Accurate first (unless it failed on this system), then fast.
    void recognize(const QString& imagePath, Completion completion);
    // The same request, telling a run out of time (timedOut) from a failure.
    void recognizeOutcome(const QString& imagePath, OcrHelperProcess::Done done);
    // What the picture's size adds to each bound.
    int sizeAllowanceMs(const QString& imagePath) const;
    // One child; `onSuccess` runs whenever it exits with status 0, even after it overran.
    // Returns the run, or nothing when no child could be started (the outcome is then
    // failed, reported from the event loop).
    OcrHelperProcess* runHelper(const QString& mode, const QString& path, int timeoutMs,
        std::function<void()> onSuccess, OcrHelperProcess::Done done,
        OcrHelperProcess::Priority priority = OcrHelperProcess::Priority::normal);

    bool accurateAllowed() const;
    bool isAccurateWarm() const;
    // The system version, the executable's path and its modification time, joined by "|".
    QString buildFingerprint() const;
    void markAccurateFailed();
    // Records that the accurate level answered on this build, for readings made outside
    // the helper (the image analyses).
    void markAccurateWarm();

    // Once start-up is over: forgets the retired "ocrAccurateBrokenOn" key and, unless the
    // accurate level is known to fail here or is already warm, warms it up with a small
    // image in a child at the lowest CPU priority.
    void warmUpIfNeeded();
    void warmUp();
    // Tests that read the warm-up's result on a saturated machine run it at their own
    // priority: at the lowest it may wait minutes for a processor.
    void setWarmUpPriority(OcrHelperProcess::Priority priority) { warmUpPriority_ = priority; }
    // The warm-up's picture: "Xin chào" in black on white.
    static QImage warmUpImage();

    // The operating system and the recogniser with its installed models.
    static QString systemVersionText(TextRecognizer& recognizer);
    // A new PNG file, open and empty, in the program's private temporary folder; removed
    // when the object is destroyed. Nothing when the folder cannot be made.
    static std::unique_ptr<QTemporaryFile> temporaryImageFile();

private:
    struct Request;
    void recognizeFast(const QString& imagePath, int allowanceMs, std::shared_ptr<Request> request);
    void store(const char* key, const QString& value);

    QSettings& defaults_;
    QString executable_;
    QString systemVersion_;
    Timeouts timeouts_;
    OcrHelperProcess::Priority warmUpPriority_ = OcrHelperProcess::Priority::background;
};
