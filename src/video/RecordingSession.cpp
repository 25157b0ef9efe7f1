#include "video/RecordingSession.h"

#include "core/DebugLog.h"
#include "core/WriteFailure.h"
#include "media/DesktopSoundReader.h"
#include "media/ScreenVideoWriter.h"
#include "platform/ScreenGrabber.h"
#include "platform/ThreadSchedule.h"

#include <cmath>
#include <utility>

namespace
{
constexpr int64_t kSecondNs = 1000000000;
// The turns on a processor the grabbing thread asks for: about what one grab takes.
constexpr int64_t kGrabTurnNs = 1000000;
// The nice level of the recording's threads: above the user's other busy programs, so a
// build or a game in the background does not cost the recording its pictures.
constexpr int kRecordingNice = -10;

int64_t steadyNs(RecordingSession::Clock::time_point at)
{
    return std::chrono::nanoseconds(at.time_since_epoch()).count();
}
// The slot that the moment `ns` after time zero falls in.
int64_t slotAt(int64_t ns)
{
    return ns * FrameSlots::kFrameRate / kSecondNs;
}
} // namespace

void FrameSlots::start(int64_t ns)
{
    zeroNs_ = ns;
    last_ = -1;
    written_ = -1;
    unwritten_ = false;
}

bool FrameSlots::worthWriting(int64_t slot, bool changed)
{
    unwritten_ = unwritten_ || changed;
    return slot >= 0 && (unwritten_ || written_ < 0 || slot - written_ >= kStillFrames);
}

int64_t FrameSlots::place(int64_t ns)
{
    if (zeroNs_ < 0)
        zeroNs_ = ns;
    if (last_ < 0) {
        last_ = 0;
        return 0;
    }
    const int64_t due = slotAt(ns - zeroNs_);
    if (due < last_)
        return -1;
    const int64_t slot = due - last_ <= kCatchUpFrames ? last_ + 1 : due;
    last_ = slot;
    return slot;
}

int64_t FrameSlots::nextGrabNs(int64_t ns) const
{
    if (zeroNs_ < 0)
        return ns;
    // The start of the slot after the last picture, rounded up to the nanosecond.
    return zeroNs_ + ((last_ + 1) * kSecondNs + kFrameRate - 1) / kFrameRate;
}

int64_t FrameSlots::endFrame(int64_t ns) const
{
    if (zeroNs_ < 0)
        return 0;
    const int64_t begun
        = (std::max<int64_t>(0, ns - zeroNs_) * kFrameRate + kSecondNs - 1) / kSecondNs;
    return std::max(last_ + 1, begun);
}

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
    // Raised before the sound reader and the writer start their threads, which take the
    // same level: grabbing, encoding and writing all have to keep up with the screen.
    priorNice_ = raiseThreadPriority(kRecordingNice);
    if (!priorNice_)
        debugLog(QStringLiteral("recording at ordinary priority: the system allowed no higher"));
    QString why;
    grabber_ = ScreenGrabber::create(area_, &why);
    if (!grabber_) {
        lowerPriority();
        emit failed(why);
        return;
    }
    grabber_->setHiddenWindows({hidden_.begin(), hidden_.end()});
    std::string error;
    if (sound_) {
        soundReader_ = DesktopSoundReader::start(
            [this](const float* samples, int count, int64_t playedNs) {
                takeSound(samples, count, playedNs);
            },
            &error);
        if (!soundReader_)
            debugLog(
                QStringLiteral("recording without sound: %1").arg(QString::fromStdString(error)));
    }
    FileFailure refused;
    writer_ = ScreenVideoWriter::create(path_.toStdString(), area_.width(), area_.height(),
        soundReader_ != nullptr, &error, &refused);
    if (!writer_) {
        soundReader_.reset();
        grabber_.reset();
        lowerPriority();
        emit failed(
            refused.osError ? writeFailureText(refused.osError) : QString::fromStdString(error));
        return;
    }
    soundTarget_ = writer_.get();
    // A grab is short but must come on time: asking for short turns on a processor lets
    // this thread in soon after it wakes, ahead of the encoder and other busy programs,
    // at no more than its fair share.
    setShortTurns(kGrabTurnNs);
    // Time zero is taken before anyone hears of the start: however long the first grab
    // is kept waiting, the movie covers the whole time the recording was shown as running.
    const int64_t zero = steadyNs(Clock::now());
    slots_.start(zero);
    zeroNs_ = zero;
    emit firstFrame(zero);
    emit started();
    const ThreadTimes times = currentThreadTimes();
    steps_.runningNs = times.runningNs;
    steps_.waitingNs = times.waitingNs;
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
    // A file that takes nothing more ends the recording: grabbing on would only pretend.
    if (writer_->failed()) {
        if (!std::exchange(toldFailure_, true))
            emit writeFailed();
        return;
    }
    const int64_t grabbedNs = steadyNs(Clock::now());
    if (steps_.lastGrabNs >= 0)
        steps_.longestPauseNs = std::max(steps_.longestPauseNs, grabbedNs - steps_.lastGrabNs);
    steps_.lastGrabNs = grabbedNs;
    if (dueNs_ >= 0) {
        const int64_t late = std::max<int64_t>(0, grabbedNs - dueNs_);
        steps_.lateNs += late;
        steps_.longestLateNs = std::max(steps_.longestLateNs, late);
    }
    grabber_->request();
    // While the display makes this picture, the last one is converted and queued.
    writePending();
    const int64_t waitedFromNs = steadyNs(Clock::now());
    const uint8_t* picture = grabber_->collect();
    const int64_t collectedNs = steadyNs(Clock::now());
    steps_.collectNs += collectedNs - waitedFromNs;
    steps_.longestCollectNs = std::max(steps_.longestCollectNs, collectedNs - waitedFromNs);
    ++steps_.grabs;
    if (picture) {
        const QRect changed = grabber_->changed();
        // The writer hears of the rows changed in every picture, taken or not.
        pending_ = {picture, slots_.place(grabbedNs), changed.top(),
            changed.isEmpty() ? changed.top() : changed.bottom() + 1};
        if (pending_.slot > steps_.lastSlot) {
            steps_.slotsSkipped += pending_.slot - steps_.lastSlot - 1;
            steps_.lastSlot = pending_.slot;
        }
        steps_.unchanged += changed.isEmpty() ? 1 : 0;
    }
    const int64_t now = steadyNs(Clock::now());
    const int64_t due
        = slots_.zeroNs() < 0 ? now + kSecondNs / FrameSlots::kFrameRate : slots_.nextGrabNs(now);
    dueNs_ = due;
    tick_.start(int(std::max<int64_t>(0, (due - now + 999999) / 1000000)));
}

void RecordingSession::writePending()
{
    if (!pending_.picture)
        return;
    const Pending p = std::exchange(pending_, Pending{});
    const int64_t fromNs = steadyNs(Clock::now());
    // A still screen is not encoded again at every slot: the last picture written stays on
    // screen until the next one.
    if (slots_.worthWriting(p.slot, p.firstChanged < p.endChanged)
        && writer_->submit(p.picture, grabber_->stride(), p.slot, p.firstChanged, p.endChanged))
        slots_.written(p.slot);
    else
        writer_->skip(p.firstChanged, p.endChanged);
    steps_.submitNs += steadyNs(Clock::now()) - fromNs;
}

void RecordingSession::takeSound(const float* samples, int count, int64_t playedNs)
{
    const int64_t zero = zeroNs_.load();
    ScreenVideoWriter* writer = soundTarget_.load();
    if (zero < 0 || !writer)
        return;
    writer->submitSound(samples, count, double(playedNs - zero) / 1e9);
}

void RecordingSession::lowerPriority()
{
    if (priorNice_)
        restoreThreadNiceLevel(*priorNice_);
    priorNice_.reset();
}

void RecordingSession::end(qint64 stopNs)
{
    tick_.stop();
    const int64_t endFrame = slots_.endFrame(stopNs < 0 ? steadyNs(Clock::now()) : stopNs);
    if (!writer_) {
        emit ended(QStringLiteral("not recording"), 0, false, 0, 0);
        return;
    }
    writePending();
    if (steps_.grabs > 0)
        debugLog(QStringLiteral("recording steps: %1 grabs (%5 unchanged), waiting for the display "
                                "%2 ms (at most %6 ms) and converting %3 ms a grab, longest "
                                "pause between grabs %4 ms")
                     .arg(steps_.grabs)
                     .arg(double(steps_.collectNs) / 1e6 / double(steps_.grabs), 0, 'f', 2)
                     .arg(double(steps_.submitNs) / 1e6 / double(steps_.grabs), 0, 'f', 2)
                     .arg(steps_.longestPauseNs / 1000000)
                     .arg(steps_.unchanged)
                     .arg(steps_.longestCollectNs / 1000000));
    if (steps_.grabs > 0) {
        const ThreadTimes times = currentThreadTimes();
        const auto perGrabMs = [&](int64_t ns) { return double(ns) / 1e6 / double(steps_.grabs); };
        debugLog(QStringLiteral("recording timing: grabs began %1 ms late on average (at most "
                                "%2 ms), the grabbing thread waited %3 ms for a processor and ran "
                                "%4 ms a grab, %5 slots had no picture")
                     .arg(perGrabMs(steps_.lateNs), 0, 'f', 2)
                     .arg(double(steps_.longestLateNs) / 1e6, 0, 'f', 1)
                     .arg(perGrabMs(times.waitingNs - steps_.waitingNs), 0, 'f', 2)
                     .arg(perGrabMs(times.runningNs - steps_.runningNs), 0, 'f', 2)
                     .arg(steps_.slotsSkipped));
    }
    // The sound still held while its timing settled goes in; then the sound thread lets go
    // of the writer before it finishes.
    if (soundReader_)
        soundReader_->finish();
    soundTarget_ = nullptr;
    soundReader_.reset();
    std::string error;
    FileFailure why;
    bool kept = false;
    const bool ok = writer_->finish(&error, endFrame, &why, &kept);
    const qint64 written = writer_->written();
    const qint64 dropped = writer_->dropped();
    writer_.reset();
    grabber_.reset();
    lowerPriority();
    emit ended(ok ? QString() : QString::fromStdString(error), why.osError, kept, written, dropped);
}
