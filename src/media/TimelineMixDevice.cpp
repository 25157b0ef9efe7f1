#include "media/TimelineMixDevice.h"

#include "media/TimelineMix.h"

#include <algorithm>
#include <chrono>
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
{
    // Unbuffered: a buffer inside QIODevice would go on playing sound from before a restart.
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    m_seekTo = 0;
    m_thread = std::thread([this] { run(); });
}

TimelineMixDevice::~TimelineMixDevice()
{
    {
        std::lock_guard guard(m_lock);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void TimelineMixDevice::restart(double seconds)
{
    {
        std::lock_guard guard(m_lock);
        m_buffer.clear();
        m_seekTo = std::clamp<int64_t>(std::llround(seconds * TimelineMix::kRate), 0, m_length);
        m_readAt = m_seekTo;
        m_rendered = false;
        ++m_generation;
    }
    m_wake.notify_all();
}

double TimelineMixDevice::position() const
{
    std::lock_guard guard(m_lock);
    return double(m_readAt) / TimelineMix::kRate;
}

bool TimelineMixDevice::finished() const
{
    std::lock_guard guard(m_lock);
    return m_readAt >= m_length;
}

bool TimelineMixDevice::waitBuffered(int64_t frames, int timeoutMs) const
{
    std::unique_lock guard(m_lock);
    return m_filled.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] {
        return int64_t(m_buffer.size()) >= frames
            || (m_rendered && m_seekTo < 0 && m_readAt + int64_t(m_buffer.size()) >= m_length);
    });
}

qint64 TimelineMixDevice::bytesAvailable() const
{
    std::lock_guard guard(m_lock);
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
        std::lock_guard guard(m_lock);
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
    }
    m_wake.notify_all();
    // A starved output gets silence rather than an empty read, after which some outputs
    // stop asking.
    std::fill(out + real * kChannels, out + frames * kChannels, 0.0f);
    return frames * kFrameBytes;
}

void TimelineMixDevice::run()
{
    std::vector<float> chunk(kChunkFrames);
    std::unique_lock guard(m_lock);
    while (true) {
        m_wake.wait(guard, [&] {
            return m_stop || m_seekTo >= 0
                || (!m_rendered && int64_t(m_buffer.size()) < kBufferFrames);
        });
        if (m_stop)
            return;
        const quint64 generation = m_generation;
        const int64_t seekTo = m_seekTo;
        m_seekTo = -1;
        guard.unlock();
        if (seekTo >= 0)
            m_mix->seek(double(seekTo) / TimelineMix::kRate);
        const int64_t got = m_mix->render(chunk.data(), kChunkFrames);
        guard.lock();
        // A restart while the chunk was made: it belongs to the old position.
        if (generation != m_generation)
            continue;
        m_buffer.insert(m_buffer.end(), chunk.begin(), chunk.begin() + got);
        if (got < kChunkFrames)
            m_rendered = true;
        m_filled.notify_all();
    }
}

} // namespace vx
