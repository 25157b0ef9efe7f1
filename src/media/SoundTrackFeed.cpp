#include "media/SoundTrackFeed.h"

#include "media/AudioFileDecoder.h"
#include "media/TempoFilter.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vx
{

std::unique_ptr<SoundTrackFeed> SoundTrackFeed::open(const std::filesystem::path& path, bool loop)
{
    auto decoder = AudioFileDecoder::open(path, kRate);
    if (!decoder)
        return nullptr;
    return std::unique_ptr<SoundTrackFeed>(new SoundTrackFeed(std::move(decoder), loop));
}

SoundTrackFeed::SoundTrackFeed(std::unique_ptr<AudioFileDecoder> decoder, bool loop)
    : m_decoder(std::move(decoder))
    , m_loop(loop)
{
    m_duration = std::max(0.0, m_decoder->duration());
    m_worker.start(
        [this] {
            return m_active && !m_ended
                && (m_generation != m_served || int(m_buffer.size()) < kBufferFrames);
        },
        [this](std::unique_lock<std::mutex>& lock) { return fill(lock); });
}

SoundTrackFeed::~SoundTrackFeed()
{
    m_worker.stop();
}

void SoundTrackFeed::start(double seconds, double tempo)
{
    std::lock_guard guard(m_worker.mutex());
    m_from = std::isfinite(seconds) ? std::max(0.0, seconds) : 0.0;
    m_tempo = tempo > 0 && std::isfinite(tempo) ? tempo : 1.0;
    m_position = m_from;
    m_buffer.clear();
    m_active = true;
    m_ended = false;
    ++m_generation;
    m_worker.wake();
}

void SoundTrackFeed::stop()
{
    std::lock_guard guard(m_worker.mutex());
    m_active = false;
    m_buffer.clear();
    ++m_generation;
}

bool SoundTrackFeed::active() const
{
    std::lock_guard guard(m_worker.mutex());
    return m_active;
}

double SoundTrackFeed::position() const
{
    std::lock_guard guard(m_worker.mutex());
    return m_position;
}

int SoundTrackFeed::take(float* out, int frames)
{
    std::lock_guard guard(m_worker.mutex());
    const int n = int(std::min<size_t>(size_t(std::max(frames, 0)), m_buffer.size()));
    std::copy_n(m_buffer.begin(), n, out);
    m_buffer.erase(m_buffer.begin(), m_buffer.begin() + n);
    m_position += double(n) / kRate * m_tempo;
    if (m_loop && m_duration > 0 && m_position >= m_duration)
        m_position = std::fmod(m_position, m_duration);
    m_worker.wake();
    return n;
}

bool SoundTrackFeed::waitReady(int frames, int timeoutMs) const
{
    return m_worker.waitUntil(
        [&] { return int(m_buffer.size()) >= frames || m_ended || !m_active; }, timeoutMs);
}

bool SoundTrackFeed::fill(std::unique_lock<std::mutex>& lock)
{
    constexpr int kBlock = 1024;
    const bool restart = m_generation != m_served;
    const quint64 generation = m_generation;
    const double from = m_from;
    const double speed = m_tempo;
    m_served = generation;
    lock.unlock();

    if (restart) {
        m_decoder->seek(from);
        m_tempoFilter.reset();
        if (std::fabs(speed - 1.0) > 1e-3)
            m_tempoFilter = TempoFilter::create(kRate, 1, speed);
    }
    std::vector<float> block(kBlock);
    int64_t got = m_decoder->read(block.data(), kBlock);
    bool ended = false;
    if (got <= 0 && m_loop && m_duration > 0) {
        // Music starts again from the top.
        m_decoder->seek(0);
        got = m_decoder->read(block.data(), kBlock);
    }
    std::vector<float> out;
    if (got > 0) {
        if (m_tempoFilter)
            m_tempoFilter->push(block.data(), int(got), out);
        else
            out.assign(block.begin(), block.begin() + got);
    } else {
        if (m_tempoFilter)
            m_tempoFilter->flush(out);
        ended = true;
    }

    lock.lock();
    // A start or stop while this block was decoded makes it stale.
    if (generation == m_generation) {
        m_buffer.insert(m_buffer.end(), out.begin(), out.end());
        m_ended = ended;
    }
    return true;
}

} // namespace vx
