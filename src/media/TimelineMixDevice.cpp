#include "media/TimelineMixDevice.h"

#include "media/TimelineMix.h"

#include <algorithm>
#include <vector>

namespace
{
constexpr int64_t kChunkFrames = 1024;
constexpr qint64 kFrameBytes = TimelineMixDevice::kChannels * qint64(sizeof(float));
} // namespace

TimelineMixDevice::TimelineMixDevice(std::unique_ptr<TimelineMix> mix, QObject* parent)
    : QIODevice(parent)
    , mix_(std::move(mix))
    , length_(mix_->lengthFrames())
    , chunk_(size_t(kChunkFrames))
{
    // Unbuffered: a buffer inside QIODevice would go on playing sound from before a restart.
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    seekTo_ = 0;
    loop_.start(
        [this] { return seekTo_ >= 0 || (!rendered_ && int64_t(buffer_.size()) < kBufferFrames); },
        [this](std::unique_lock<std::mutex>& lock) { return renderChunk(lock); });
}

TimelineMixDevice::~TimelineMixDevice()
{
    loop_.stop();
}

void TimelineMixDevice::restart(double seconds)
{
    std::lock_guard guard(loop_.mutex());
    buffer_.clear();
    seekTo_ = std::clamp<int64_t>(std::llround(seconds * TimelineMix::kRate), 0, length_);
    readAt_ = seekTo_;
    rendered_ = false;
    ++generation_;
    loop_.wake();
}

double TimelineMixDevice::position() const
{
    std::lock_guard guard(loop_.mutex());
    return double(readAt_) / TimelineMix::kRate;
}

bool TimelineMixDevice::finished() const
{
    std::lock_guard guard(loop_.mutex());
    return readAt_ >= length_;
}

bool TimelineMixDevice::waitBuffered(int64_t frames, int timeoutMs) const
{
    return loop_.waitUntil(
        [&] {
            return int64_t(buffer_.size()) >= frames
                || (rendered_ && seekTo_ < 0 && readAt_ + int64_t(buffer_.size()) >= length_);
        },
        timeoutMs);
}

qint64 TimelineMixDevice::bytesAvailable() const
{
    std::lock_guard guard(loop_.mutex());
    if (readAt_ >= length_)
        return QIODevice::bytesAvailable();
    // Until the end there is always more: silence while the decoder catches up.
    return std::max<int64_t>(int64_t(buffer_.size()), kChunkFrames) * kFrameBytes
        + QIODevice::bytesAvailable();
}

qint64 TimelineMixDevice::readData(char* data, qint64 maxSize)
{
    const int64_t frames = maxSize / kFrameBytes;
    auto* out = reinterpret_cast<float*>(data);
    int64_t real = 0;
    {
        std::lock_guard guard(loop_.mutex());
        if (readAt_ >= length_)
            return 0;
        real = std::min<int64_t>(frames, int64_t(buffer_.size()));
        for (int64_t i = 0; i < real; ++i) {
            const float v = buffer_.front();
            buffer_.pop_front();
            out[i * kChannels] = v;
            out[i * kChannels + 1] = v;
        }
        readAt_ += real;
        if (readAt_ >= length_)
            return real * kFrameBytes;
        loop_.wake();
    }
    // A starved output gets silence rather than an empty read, after which some outputs
    // stop asking.
    std::fill(out + real * kChannels, out + frames * kChannels, 0.0f);
    return frames * kFrameBytes;
}

bool TimelineMixDevice::renderChunk(std::unique_lock<std::mutex>& lock)
{
    const quint64 generation = generation_;
    const int64_t seekTo = seekTo_;
    seekTo_ = -1;
    lock.unlock();
    if (seekTo >= 0)
        mix_->seek(double(seekTo) / TimelineMix::kRate);
    const int64_t got = mix_->render(chunk_.data(), kChunkFrames);
    lock.lock();
    // A restart while the chunk was made: it belongs to the old position.
    if (generation != generation_)
        return true;
    buffer_.insert(buffer_.end(), chunk_.begin(), chunk_.begin() + got);
    if (got < kChunkFrames)
        rendered_ = true;
    return true;
}
