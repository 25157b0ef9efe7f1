#include "video/RecordingSession.h"

#include "core/DebugLog.h"
#include "media/DesktopSoundReader.h"
#include "media/ScreenVideoWriter.h"
#include "platform/ScreenGrabber.h"

#include <cmath>

namespace vx
{
namespace
{
constexpr auto kFramePeriod = std::chrono::duration<double>(1.0 / RecordingSession::kFrameRate);
// How far, in frames, the pictures' times may trail the clock while grabs catch up.
constexpr int64_t kCatchUpFrames = 3;
} // namespace

RecordingSession::RecordingSession(QRect area, QString path, bool sound)
    : area_(area)
    , path_(std::move(path))
    , sound_(sound)
    , tick_(this)
{
    tick_.setSingleShot(true);
    tick_.setTimerType(Qt::PreciseTimer);
    connect(&tick_, &QTimer::timeout, this, &RecordingSession::grabNext);
}

RecordingSession::~RecordingSession()
{
    soundTarget_ = nullptr;
    soundReader_.reset();
}

void RecordingSession::begin()
{
    QString why;
    grabber_ = ScreenGrabber::create(area_, &why);
    if (!grabber_) {
        emit failed(why);
        return;
    }
    grabber_->setHiddenWindows({hidden_.begin(), hidden_.end()});
    std::string error;
    if (sound_) {
        soundReader_ = DesktopSoundReader::start(
            [this](const float* samples, int count) { takeSound(samples, count); }, &error);
        if (!soundReader_)
            debugLog(
                QStringLiteral("recording without sound: %1").arg(QString::fromStdString(error)));
    }
    writer_ = ScreenVideoWriter::create(
        path_.toStdString(), area_.width(), area_.height(), soundReader_ != nullptr, &error);
    if (!writer_) {
        soundReader_.reset();
        grabber_.reset();
        emit failed(QString::fromStdString(error));
        return;
    }
    soundTarget_ = writer_.get();
    emit started();
    grabNext();
}

void RecordingSession::setHiddenWindows(const QList<quint32>& windows)
{
    hidden_ = windows;
    if (grabber_)
        grabber_->setHiddenWindows({windows.begin(), windows.end()});
}

void RecordingSession::grabNext()
{
    if (!writer_)
        return;
    const uint8_t* picture = grabber_->grab();
    const Clock::time_point now = Clock::now();
    if (picture) {
        if (lastFrame_ < 0) {
            zero_ = now;
            zeroNs_ = std::chrono::nanoseconds(now.time_since_epoch()).count();
            emit firstFrame(std::chrono::nanoseconds(now.time_since_epoch()).count());
        }
        // The picture takes the next slot while the grabs are at most kCatchUpFrames
        // behind the clock (the next grab then follows at once, so a short delay costs no
        // picture); further behind, it takes the slot of the period it was grabbed in and
        // leaves a gap (the previous picture stays on screen longer) rather than
        // stretching the recording.
        const auto due = int64_t(std::floor((now - zero_) / kFramePeriod));
        const int64_t frame = due - lastFrame_ <= kCatchUpFrames ? lastFrame_ + 1 : due;
        if (frame > lastFrame_) {
            writer_->submit(picture, grabber_->stride(), frame);
            lastFrame_ = frame;
        }
    }
    const Clock::time_point due = lastFrame_ < 0
        ? now + std::chrono::duration_cast<Clock::duration>(kFramePeriod)
        : zero_ + std::chrono::duration_cast<Clock::duration>((lastFrame_ + 1) * kFramePeriod);
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(due - Clock::now());
    tick_.start(int(std::max<int64_t>(0, wait.count())));
}

void RecordingSession::takeSound(const float* samples, int count)
{
    const int64_t zero = zeroNs_.load();
    ScreenVideoWriter* writer = soundTarget_.load();
    if (zero < 0 || !writer)
        return;
    // The samples have just arrived, so the first of them played `count` samples ago.
    const int64_t now = std::chrono::nanoseconds(Clock::now().time_since_epoch()).count();
    writer->submitSound(
        samples, count, double(now - zero) / 1e9 - double(count) / DesktopSoundReader::kSampleRate);
}

void RecordingSession::end()
{
    tick_.stop();
    if (!writer_) {
        emit ended(QStringLiteral("not recording"), 0, 0);
        return;
    }
    // The sound thread lets go of the writer before it finishes.
    soundTarget_ = nullptr;
    soundReader_.reset();
    std::string error;
    const bool ok = writer_->finish(&error);
    const qint64 written = writer_->written();
    const qint64 dropped = writer_->dropped();
    writer_.reset();
    grabber_.reset();
    emit ended(ok ? QString() : QString::fromStdString(error), written, dropped);
}

} // namespace vx
