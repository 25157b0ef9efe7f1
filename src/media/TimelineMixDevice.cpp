#include "media/TimelineMixDevice.h"

#include "media/TimelineMix.h"

#include <algorithm>
#include <vector>

namespace vx
{

namespace
{
constexpr int64_t kChunkFrames = 1024;
constexpr qint64 kFrameBytes = TimelineMixDevice::kChannels * qint64(sizeof(float));
} // namespace

TimelineMixDevice::TimelineMixDevice(std::unique_ptr<TimelineMix> mix, QObject* parent)
    : QIODevice(parent)
    , m_mix(std::move(mix))
    , m_length(m_mix->lengthFrames())
    , m_chunk(size_t(kChunkFrames))
{
    // Unbuffered: a buffer inside QIODevice would go on playing sound from before a restart.
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    m_seekTo = 0;
    m_loop.start(
        [this] {
            return m_seekTo >= 0 || (!m_rendered && int64_t(m_buffer.size()) < kBufferFrames);
        },
        [this](std::unique_lock<std::mutex>& lock) { return renderChunk(lock); });
}

TimelineMixDevice::~TimelineMixDevice()
{
    m_loop.stop();
}

void TimelineMixDevice::restart(double seconds)
{
    std::lock_guard guard(m_loop.mutex());
    m_buffer.clear();
    m_seekTo = std::clamp<int64_t>(std::llround(seconds * TimelineMix::kRate), 0, m_length);
    m_readAt = m_seekTo;
    m_rendered = false;
    ++m_generation;
    m_loop.wake();
}

double TimelineMixDevice::position() const
{
    std::lock_guard guard(m_loop.mutex());
    return double(m_readAt) / TimelineMix::kRate;
}

bool TimelineMixDevice::finished() const
{
    std::lock_guard guard(m_loop.mutex());
    return m_readAt >= m_length;
}

bool TimelineMixDevice::waitBuffered(int64_t frames, int timeoutMs) const
{
    return m_loop.waitUntil(
        [&] {
            return int64_t(m_buffer.size()) >= frames
                || (m_rendered && m_seekTo < 0 && m_readAt + int64_t(m_buffer.size()) >= m_length);
        },
        timeoutMs);
}

qint64 TimelineMixDevice::bytesAvailable() const
{
    std::lock_guard guard(m_loop.mutex());
    if (m_readAt >= m_length)
        return QIODevice::bytesAvailable();
    // Until the end there is always more: silence while the decoder catches up.
    return std::max<int64_t>(int64_t(m_buffer.size()), kChunkFrames) * kFrameBytes
        + QIODevice::bytesAvailable();
}

qint64 TimelineMixDevice::readData(char* data, qint64 maxSize)
{
    const int64_t frames = maxSize / kFrameBytes;
    auto* out = reinterpret_cast<float*>(data);
    int64_t real = 0;
    {
        std::lock_guard guard(m_loop.mutex());
        if (m_readAt >= m_length)
            return 0;
        real = std::min<int64_t>(frames, int64_t(m_buffer.size()));
        for (int64_t i = 0; i < real; ++i) {
            const float v = m_buffer.front();
            m_buffer.pop_front();
            out[i * kChannels] = v;
            out[i * kChannels + 1] = v;
        }
        m_readAt += real;
        if (m_readAt >= m_length)
            return real * kFrameBytes;
        m_loop.wake();
    }
    // A starved output gets silence rather than an empty read, after which some outputs
    // stop asking.
    std::fill(out + real * kChannels, out + frames * kChannels, 0.0f);
    return frames * kFrameBytes;
}

bool TimelineMixDevice::renderChunk(std::unique_lock<std::mutex>& lock)
{
    const quint64 generation = m_generation;
    const int64_t seekTo = m_seekTo;
    m_seekTo = -1;
    lock.unlock();
    if (seekTo >= 0)
        m_mix->seek(double(seekTo) / TimelineMix::kRate);
    const int64_t got = m_mix->render(m_chunk.data(), kChunkFrames);
    lock.lock();
    // A restart while the chunk was made: it belongs to the old position.
    if (generation != m_generation)
        return true;
    m_buffer.insert(m_buffer.end(), m_chunk.begin(), m_chunk.begin() + got);
    if (got < kChunkFrames)
        m_rendered = true;
    return true;
}

} // namespace vx
