#include "meeting/recorder/ChannelPipeline.h"

#include "media/Resampler.h"
#include "media/SoundFile.h"
#include "meeting/recorder/MeetingAudioFormat.h"

#include <QScopeGuard>
#include <algorithm>
#include <cmath>

namespace
{
// A gap up to this long is left alone; longer ones are filled with silence.
constexpr double gapTolerance = 0.4;
// At most this much silence is inserted before one buffer; the rest comes before the next.
constexpr double maxSilence = 600;
constexpr double levelInterval = 0.06;
} // namespace

ChannelPipeline::ChannelPipeline(MeetingChannel channel, std::shared_ptr<MeetingClock> clock,
    std::filesystem::path fileURL, std::shared_ptr<const WallClock> wall, size_t queueLimit,
    double holdSeconds)
    : channel_(channel)
    , clock_(std::move(clock))
    , fileURL_(std::move(fileURL))
    , wall_(wall ? std::move(wall) : std::make_shared<SystemWallClock>())
    , queueLimit_(queueLimit)
    , holdLimit_(int64_t(holdSeconds * MeetingAudio::fileSampleRate))
{
    loop_.start([this] { return !queue_.empty(); },
        [this](std::unique_lock<std::mutex>& lock) { return runNext(lock); },
        WorkerLoop::OnStop::finishWork);
}

ChannelPipeline::~ChannelPipeline()
{
    loop_.stop();
}

void ChannelPipeline::setTranscriber(std::shared_ptr<LiveTranscriber> transcriber)
{
    post([this, t = std::move(transcriber)]() mutable { transcriber_ = std::move(t); }, false);
}

void ChannelPipeline::setOnLevel(std::function<void(float)> onLevel)
{
    post([this, f = std::move(onLevel)]() mutable { onLevel_ = std::move(f); }, false);
}

void ChannelPipeline::setOnWriteFailed(std::function<void()> onWriteFailed)
{
    post([this, f = std::move(onWriteFailed)]() mutable { onWriteFailed_ = std::move(f); }, false);
}

void ChannelPipeline::setOnWriteResumed(std::function<void()> onWriteResumed)
{
    post(
        [this, f = std::move(onWriteResumed)]() mutable { onWriteResumed_ = std::move(f); }, false);
}

void ChannelPipeline::setOnSoundLost(std::function<void(double, double)> onSoundLost)
{
    post([this, f = std::move(onSoundLost)]() mutable { onSoundLost_ = std::move(f); }, false);
}

bool ChannelPipeline::submit(AudioBuffer buffer)
{
    {
        std::lock_guard guard(loop_.mutex());
        if (queuedBuffers_ >= queueLimit_)
            return false;
        ++queuedBuffers_;
        queue_.emplace_back([this, b = std::move(buffer)] { append(b); }, true);
    }
    loop_.wake();
    return true;
}

void ChannelPipeline::setOnHoldingAfterClose(std::function<void(bool)> onHolding)
{
    post([this, f = std::move(onHolding)]() mutable { onHolding_ = std::move(f); }, false);
}

void ChannelPipeline::setMuted(bool muted)
{
    post([this, muted] { muted_ = muted; }, false);
}

void ChannelPipeline::setPaused(bool paused)
{
    post([this, paused] { paused_ = paused; }, false);
}

void ChannelPipeline::close()
{
    post(
        [this] {
            if (!closed_ && !writeHeld())
                waitForRoom();
            held_.clear();
            dropped_ = 0;
            closed_ = true;
            file_.reset();
            fileConverter_.reset();
            HeldSound& h = *heldSound_;
            std::lock_guard guard(h.lock);
            h.closeEnded = true;
            h.wake.notify_all();
        },
        false);
}

void ChannelPipeline::waitForRoom()
{
    // Nothing more comes into the file; what it holds waits for room, within the bound
    // it had while recording.
    closed_ = true;
    if (onHolding_)
        onHolding_(true);
    const auto ended = qScopeGuard([this] {
        if (onHolding_)
            onHolding_(false);
    });
    HeldSound& h = *heldSound_;
    std::unique_lock lock(h.lock);
    h.holding = true;
    for (;;) {
        if (h.wake.wait_for(
                lock, std::chrono::milliseconds(kRoomRetryMs), [&h] { return h.givenUp; }))
            break;
        lock.unlock();
        const bool written = writeHeld();
        lock.lock();
        if (written) {
            h.holding = false;
            return;
        }
    }
    lock.unlock();
    // Given up: the held sound is lost with the channel.
    if (!lostFrom_)
        lostFrom_ = fileFrames_;
    const auto lost = reportLost(fileFrames_ + dropped_ + int64_t(held_.size()));
    if (fileFrames_ == 0) {
        // Not one sample went in: no empty file is left for the meeting.
        file_.reset();
        std::error_code ignored;
        std::filesystem::remove(fileURL_, ignored);
    }
    lock.lock();
    h.lost = lost;
    h.holding = false;
}

bool ChannelPipeline::holdsSoundAfterClose() const
{
    std::lock_guard guard(heldSound_->lock);
    return heldSound_->holding;
}

std::optional<std::pair<double, double>> ChannelPipeline::giveUpHeldSound(int waitMs)
{
    return heldSound_->giveUp(waitMs);
}

std::optional<std::pair<double, double>> ChannelPipeline::HeldSound::giveUp(int waitMs)
{
    std::unique_lock guard(lock);
    givenUp = true;
    wake.notify_all();
    wake.wait_for(guard, std::chrono::milliseconds(waitMs), [this] { return closeEnded; });
    return lost;
}

bool ChannelPipeline::HeldSound::over() const
{
    std::lock_guard guard(lock);
    return closeEnded;
}

void ChannelPipeline::waitIdle()
{
    // The thread runs until the destructor, so the queue is always worked off.
    while (!loop_.waitUntil([this] { return queue_.empty() && !busy_; }, 60000))
        if (loop_.ended())
            return;
}

void ChannelPipeline::whenQueueDone(std::function<void()> block)
{
    post(std::move(block), false);
}

std::optional<double> ChannelPipeline::startOffset() const
{
    std::lock_guard guard(offsetLock_);
    return startOffset_;
}

void ChannelPipeline::post(std::function<void()> task, bool isBuffer)
{
    {
        std::lock_guard guard(loop_.mutex());
        queue_.emplace_back(std::move(task), isBuffer);
    }
    loop_.wake();
}

bool ChannelPipeline::runNext(std::unique_lock<std::mutex>& lock)
{
    auto [task, isBuffer] = std::move(queue_.front());
    queue_.pop_front();
    if (isBuffer)
        --queuedBuffers_;
    busy_ = true;
    lock.unlock();
    task();
    task = nullptr;
    lock.lock();
    busy_ = false;
    return true;
}

void ChannelPipeline::append(const AudioBuffer& captured)
{
    if (paused_ || closed_)
        return;
    // The first sound of either channel starts the recording's time.
    clock_->startIfWaiting();
    if (!clock_->isRunning())
        return;
    // A buffer already in the meeting's format is used as it is, not copied.
    std::optional<AudioBuffer> converted;
    if (captured.format != MeetingAudio::format() || muted_) {
        converted = toMeetingFormat(captured);
        if (!converted)
            return;
        if (muted_)
            std::fill_n(converted->floats(), converted->frames, 0.0f);
    }
    const AudioBuffer& buffer = converted ? *converted : captured;

    const double r = MeetingAudio::sampleRate;
    const double t = clock_->elapsed();
    double start;
    {
        std::lock_guard guard(offsetLock_);
        if (!startOffset_)
            startOffset_ = std::max(0.0, t - double(buffer.frames) / r);
        start = *startOffset_;
    }
    const int64_t expectedByEnd = int64_t((t - start) * r);
    const int64_t gap = (expectedByEnd - buffer.frames) - framesFed_;
    if (gap > int64_t(gapTolerance * r)) {
        int64_t silence = std::min(gap, int64_t(maxSilence * r));
        while (silence > 0) {
            const int64_t chunk = std::min<int64_t>(silence, int64_t(r));
            writeAndFeed(AudioBuffer::zeros(MeetingAudio::format(), chunk));
            silence -= chunk;
        }
    }
    writeAndFeed(buffer);
    meter(buffer);
}

std::optional<AudioBuffer> ChannelPipeline::toMeetingFormat(const AudioBuffer& buffer)
{
    if (buffer.format == MeetingAudio::format())
        return buffer;
    if (!converter_ || converter_->input() != buffer.format)
        converter_ = Resampler::create(buffer.format, MeetingAudio::format());
    if (!converter_)
        return std::nullopt;
    const int64_t capacity
        = buffer.frames * MeetingAudio::sampleRate / buffer.format.sampleRate + 64;
    auto out = converter_->convert(buffer, capacity);
    if (!out || out->frames == 0)
        return std::nullopt;
    return out;
}

void ChannelPipeline::writeAndFeed(const AudioBuffer& buffer)
{
    // A closed channel never opens its file again: that would replace the recording.
    if (!closed_) {
        if (!fileConverter_)
            fileConverter_ = Resampler::create(
                MeetingAudio::format(), CafWriter::storedFormat(MeetingAudio::fileSampleRate));
        const int64_t capacity
            = buffer.frames * MeetingAudio::fileSampleRate / MeetingAudio::sampleRate + 64;
        auto out = fileConverter_ ? fileConverter_->convert(buffer, capacity) : std::nullopt;
        if (out && out->frames > 0)
            hold(reinterpret_cast<const int16_t*>(out->planes[0].data()), out->frames);
        if (!fileConverter_ || !writeHeld()) {
            trimHold();
            if (!writeFailed_) {
                writeFailed_ = true;
                if (onWriteFailed_)
                    onWriteFailed_();
            }
        } else if (std::exchange(writeFailed_, false) && onWriteResumed_) {
            onWriteResumed_();
        }
    }
    if (transcriber_)
        feedTranscriber(buffer);
    framesFed_ += buffer.frames;
}

void ChannelPipeline::hold(const int16_t* samples, int64_t count)
{
    held_.insert(held_.end(), samples, samples + count);
}

void ChannelPipeline::trimHold()
{
    const int64_t over = int64_t(held_.size()) - holdLimit_;
    if (over > 0) {
        if (!lostFrom_)
            lostFrom_ = fileFrames_ + dropped_;
        held_.erase(held_.begin(), held_.begin() + over);
        dropped_ += over;
    }
}

bool ChannelPipeline::writeHeld()
{
    if (!file_)
        file_ = CafWriter::create(fileURL_, MeetingAudio::fileSampleRate);
    if (!file_)
        return false;
    // Written in pieces of a second: a disk that fills part way keeps what it took.
    constexpr int64_t piece = MeetingAudio::fileSampleRate;
    std::vector<int16_t> samples;
    while (dropped_ > 0) {
        const int64_t count = std::min(dropped_, piece);
        samples.assign(size_t(count), 0);
        const int64_t before = file_->framesWritten();
        const bool whole = file_->write(samples.data(), count);
        const int64_t done = file_->framesWritten() - before;
        fileFrames_ += done;
        dropped_ -= done;
        if (!whole)
            return false;
    }
    if (lostFrom_)
        reportLost(fileFrames_);
    while (!held_.empty()) {
        const int64_t count = std::min<int64_t>(int64_t(held_.size()), piece);
        samples.assign(held_.begin(), held_.begin() + count);
        const int64_t before = file_->framesWritten();
        const bool whole = file_->write(samples.data(), count);
        const int64_t done = file_->framesWritten() - before;
        held_.erase(held_.begin(), held_.begin() + done);
        fileFrames_ += done;
        if (!whole)
            return false;
    }
    return true;
}

std::optional<std::pair<double, double>> ChannelPipeline::reportLost(int64_t end)
{
    const int64_t from = *std::exchange(lostFrom_, std::nullopt);
    const std::optional<double> start = startOffset();
    if (end <= from || !start)
        return std::nullopt;
    const double rate = MeetingAudio::fileSampleRate;
    const std::pair<double, double> lost{*start + double(from) / rate, *start + double(end) / rate};
    if (onSoundLost_)
        onSoundLost_(lost.first, lost.second);
    return lost;
}

void ChannelPipeline::feedTranscriber(const AudioBuffer& buffer)
{
    const float* samples = buffer.floats();
    float a = 0;
    for (int64_t i = 0; i < buffer.frames; ++i)
        a = std::max(a, std::fabs(samples[i]));
    if (a > 0.004f)
        speechPeak_ = std::max(speechPeak_ * 0.995f, a);
    else
        speechPeak_ *= 0.999f;
    const float gain = speechPeak_ <= 0.01f ? 8.0f : std::min(8.0f, 0.45f / speechPeak_);
    if (gain <= 1.05f || buffer.frames == 0) {
        transcriber_->feed(buffer);
        return;
    }
    AudioBuffer louder = AudioBuffer::zeros(buffer.format, buffer.frames);
    float* out = louder.floats();
    for (int64_t i = 0; i < buffer.frames; ++i) {
        float y = samples[i] * gain;
        if (y > 0.95f)
            y = 0.95f + (y - 0.95f) * 0.05f;
        else if (y < -0.95f)
            y = -0.95f + (y + 0.95f) * 0.05f;
        out[i] = y;
    }
    transcriber_->feed(louder);
}

void ChannelPipeline::meter(const AudioBuffer& buffer)
{
    if (buffer.frames == 0)
        return;
    const float* samples = buffer.floats();
    double sum = 0;
    for (int64_t i = 0; i < buffer.frames; ++i)
        sum += double(samples[i]) * samples[i];
    const double rms = std::sqrt(sum / double(buffer.frames));
    const double level = (20 * std::log10(std::max(rms, 0.0000001)) + 55) / 45;
    peak_ = std::max(peak_, float(std::clamp(level, 0.0, 1.0)));
    const double now = wall_->now();
    if (now - lastLevelReport_ > levelInterval) {
        lastLevelReport_ = now;
        if (onLevel_)
            onLevel_(peak_);
        peak_ = 0;
    }
}
