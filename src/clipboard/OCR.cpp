#include "clipboard/OCR.h"

#include "core/PrivateTemp.h"
#include "platform/PictureFiles.h"
#include "platform/ServiceSlot.h"
#include "platform/TextRecognizer.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QSettings>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTemporaryFile>
#include <algorithm>
#include <charconv>
#include <cstdio>

namespace
{

const char* const kWarmForKey = "ocrAccurateWarmFor";
const char* const kFailedOnKey = "ocrAccurateFailedOn";
const char* const kBrokenOnKey = "ocrAccurateBrokenOn";

bool ownExecutableRunsHelper = false;

// Seconds as the shortest decimal that reads back as the same number, with at least one
// digit after the point: "1765691234.5", "0.0".
QString secondsText(double seconds)
{
    char buffer[64];
    const auto result
        = std::to_chars(buffer, buffer + sizeof buffer, seconds, std::chars_format::fixed);
    QString text = QString::fromLatin1(buffer, result.ptr - buffer);
    if (!text.contains(u'.'))
        text += QStringLiteral(".0");
    return text;
}

} // namespace

OCR::OCR(QSettings& defaults, QString executable, QString systemVersion, Timeouts timeouts,
    QObject* parent)
    : QObject(parent)
    , defaults_(defaults)
    , executable_(std::move(executable))
    , systemVersion_(std::move(systemVersion))
    , timeouts_(timeouts)
{
}

void OCR::useOwnExecutable()
{
    ownExecutableRunsHelper = true;
}

QString OCR::helperExecutable()
{
    return ownExecutableRunsHelper ? QCoreApplication::applicationFilePath() : QString();
}

OCR& OCR::shared()
{
    return ServiceSlot<OCR>::get("OCR");
}

int OCR::helperMain(const QStringList& arguments, TextRecognizer& recognizer)
{
    if (arguments.size() < 2)
        return 1;
    const QString& mode = arguments[0];
    QFile file(arguments[1]);
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    // A copied picture is kept in its own colour space; it is read as it shows, in sRGB.
    const QImage image = openPicture(file.readAll(), kLargestPicturePixels).image;
    if (image.isNull())
        return 1;
    const auto text = performRecognition(image, mode == QLatin1String("fast"), recognizer);
    if (!text)
        return 1;
    const QByteArray bytes = text->toUtf8();
    if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) != size_t(bytes.size())
        || std::fflush(stdout) != 0)
        return 1;
    return 0;
}

std::optional<QString> OCR::performRecognition(
    const QImage& image, bool fast, TextRecognizer& recognizer)
{
    return recognizer.recognize(image, fast ? RecognitionLevel::fast : RecognitionLevel::accurate);
}

// One request: the first answer with text ends it; a request that ends without one ran
// out of time when any of its runs overran.
struct OCR::Request {
    OcrHelperProcess::Done done;
    QPointer<OcrHelperProcess> fast;
    bool overran = false;
    bool finished = false;

    void finish(const OcrOutcome& outcome)
    {
        if (finished)
            return;
        finished = true;
        done(outcome);
    }
};

void OCR::recognize(const QString& imagePath, Completion completion)
{
    recognizeOutcome(imagePath, [completion = std::move(completion)](const OcrOutcome& outcome) {
        completion(outcome.kind == OcrOutcome::Kind::text ? std::optional<QString>(outcome.text)
                                                          : std::nullopt);
    });
}

int OCR::sizeAllowanceMs(const QString& imagePath) const
{
    // Only the header is read.
    const QSize size = pictureFileSize(imagePath);
    if (!size.isValid())
        return 0;
    const double megapixels = double(size.width()) * size.height() / 1e6;
    return int(std::min(megapixels * timeouts_.perMegapixelMs, 3'600'000.0));
}

void OCR::recognizeOutcome(const QString& imagePath, OcrHelperProcess::Done done)
{
    auto request = std::make_shared<Request>();
    request->done = std::move(done);
    const int allowance = sizeAllowanceMs(imagePath);
    if (!accurateAllowed()) {
        recognizeFast(imagePath, allowance, request);
        return;
    }
    // Taken before the run: the build it answered on is the one to remember.
    const QString fingerprint = buildFingerprint();
    const int timeout
        = (isAccurateWarm() ? timeouts_.accurateWarmMs : timeouts_.accurateColdMs) + allowance;
    OcrHelperProcess* run = runHelper(
        QStringLiteral("accurate"), imagePath, timeout,
        [this, fingerprint] { store(kWarmForKey, fingerprint); },
        [this, imagePath, allowance, request](const OcrOutcome& outcome) {
            switch (outcome.kind) {
            case OcrOutcome::Kind::text:
                store(kWarmForKey, buildFingerprint());
                request->finish(outcome);
                return;
            case OcrOutcome::Kind::failed:
                markAccurateFailed();
                break;
            case OcrOutcome::Kind::timedOut:
                // It goes on reading while the fast level tries.
                request->overran = true;
                break;
            }
            recognizeFast(imagePath, allowance, request);
        });
    if (!run)
        return;
    // A page the accurate run was close to finishing is not thrown away for a fast run
    // that starts over.
    run->setLateOutcome([request](const OcrOutcome& outcome) {
        if (outcome.kind != OcrOutcome::Kind::text || request->finished)
            return;
        delete request->fast.data();
        request->finish(outcome);
    });
}

void OCR::recognizeFast(const QString& imagePath, int allowanceMs, std::shared_ptr<Request> request)
{
    request->fast = runHelper(QStringLiteral("fast"), imagePath, timeouts_.fastMs + allowanceMs, {},
        [request](const OcrOutcome& outcome) {
            if (outcome.kind == OcrOutcome::Kind::timedOut)
                request->overran = true;
            // An empty fast reading after the accurate one ran out of time says only that
            // the fast level saw nothing: the picture was not read to the end.
            const bool found = outcome.kind == OcrOutcome::Kind::text
                && (!outcome.text.isEmpty() || !request->overran);
            if (found || !request->overran)
                request->finish(outcome);
            else
                request->finish({OcrOutcome::Kind::timedOut, {}});
        });
}

OcrHelperProcess* OCR::runHelper(const QString& mode, const QString& path, int timeoutMs,
    std::function<void()> onSuccess, OcrHelperProcess::Done done,
    OcrHelperProcess::Priority priority)
{
    if (executable_.isEmpty()) {
        OcrHelperProcess::reportFailure(this, std::move(done));
        return nullptr;
    }
    return new OcrHelperProcess(executable_, mode, path, timeoutMs, timeouts_.killAfterMs,
        std::move(onSuccess), std::move(done), this, priority);
}

bool OCR::accurateAllowed() const
{
    const QVariant failedOn = defaults_.value(kFailedOnKey);
    return !failedOn.isValid() || failedOn.toString() != systemVersion_;
}

bool OCR::isAccurateWarm() const
{
    const QVariant warmFor = defaults_.value(kWarmForKey);
    return warmFor.isValid() && warmFor.toString() == buildFingerprint();
}

QString OCR::buildFingerprint() const
{
    double modified = 0;
    if (!executable_.isEmpty()) {
        const QDateTime time = QFileInfo(executable_).lastModified();
        if (time.isValid())
            modified = double(time.toMSecsSinceEpoch()) / 1000.0;
    }
    return systemVersion_ + u'|' + executable_ + u'|' + secondsText(modified);
}

void OCR::markAccurateFailed()
{
    store(kFailedOnKey, systemVersion_);
}

void OCR::markAccurateWarm()
{
    store(kWarmForKey, buildFingerprint());
}

void OCR::store(const char* key, const QString& value)
{
    // A sync rewrites and flushes the whole settings file, here on the main thread, and a
    // warm model is told so again after every image: only a change is written.
    const QVariant current = defaults_.value(QLatin1String(key));
    if (current.isValid() && current.toString() == value)
        return;
    defaults_.setValue(QLatin1String(key), value);
    defaults_.sync();
}

void OCR::warmUpIfNeeded()
{
    defaults_.remove(QLatin1String(kBrokenOnKey));
    defaults_.sync();
    if (!accurateAllowed() || isAccurateWarm())
        return;
    warmUp();
}

QImage OCR::warmUpImage()
{
    QImage image(240, 48, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(28);
    painter.setFont(font);
    painter.setPen(Qt::black);
    // 8 px in from the left and up from the bottom.
    painter.drawText(
        QRect(8, 0, 232, 40), Qt::AlignLeft | Qt::AlignBottom, QStringLiteral("Xin chào"));
    return image;
}

void OCR::warmUp()
{
    // The picture is small: drawing it here costs less than handing it to a thread.
    std::unique_ptr<QTemporaryFile> file = temporaryImageFile();
    if (!file || !warmUpImage().save(file.get(), "PNG") || !file->flush())
        return;
    OcrHelperProcess* run = runHelper(
        QStringLiteral("accurate"), file->fileName(), timeouts_.warmUpMs, {},
        [this](const OcrOutcome& outcome) {
            if (outcome.kind == OcrOutcome::Kind::text)
                store(kWarmForKey, buildFingerprint());
            else if (outcome.kind == OcrOutcome::Kind::failed)
                markAccurateFailed();
        },
        warmUpPriority_);
    // The file stays until the child has ended, even one that overran.
    if (run)
        file.release()->setParent(run);
}

QString OCR::systemVersionText(TextRecognizer& recognizer)
{
    return QStringLiteral("%1; kernel %2; %3")
        .arg(QSysInfo::prettyProductName(), QSysInfo::kernelVersion(), recognizer.versionText());
}

std::unique_ptr<QTemporaryFile> OCR::temporaryImageFile()
{
    const QString path = PrivateTemp::templatePath(QStringLiteral("vx-ocr-XXXXXX.png"));
    if (path.isEmpty())
        return nullptr;
    auto file = std::make_unique<QTemporaryFile>(path);
    if (!file->open())
        return nullptr;
    return file;
}
