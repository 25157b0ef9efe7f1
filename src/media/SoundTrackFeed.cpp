#include "media/SoundTrackFeed.h"

#include "media/AudioFileDecoder.h"
#include "media/TempoFilter.h"

#include <algorithm>
#include <chrono>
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
    m_thread = std::thread([this] { run(); });
}

SoundTrackFeed::~SoundTrackFeed()
{
    {
        std::lock_guard guard(m_lock);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void SoundTrackFeed::start(double seconds, double tempo)
{
    {
        std::lock_guard guard(m_lock);
        m_from = std::isfinite(seconds) ? std::max(0.0, seconds) : 0.0;
        m_tempo = tempo > 0 && std::isfinite(tempo) ? tempo : 1.0;
        m_position = m_from;
        m_buffer.clear();
        m_active = true;
        m_ended = false;
        ++m_generation;
    }
    m_wake.notify_all();
}

void SoundTrackFeed::stop()
{
    std::lock_guard guard(m_lock);
    m_active = false;
    m_buffer.clear();
    ++m_generation;
}

bool SoundTrackFeed::active() const
{
    std::lock_guard guard(m_lock);
    return m_active;
}

double SoundTrackFeed::position() const
{
    std::lock_guard guard(m_lock);
    return m_position;
}

int SoundTrackFeed::take(float* out, int frames)
{
    int n = 0;
    {
        std::lock_guard guard(m_lock);
        n = int(std::min<size_t>(size_t(std::max(frames, 0)), m_buffer.size()));
        std::copy_n(m_buffer.begin(), n, out);
        m_buffer.erase(m_buffer.begin(), m_buffer.begin() + n);
        m_position += double(n) / kRate * m_tempo;
        if (m_loop && m_duration > 0 && m_position >= m_duration)
            m_position = std::fmod(m_position, m_duration);
    }
    m_wake.notify_all();
    return n;
}

bool SoundTrackFeed::waitReady(int frames, int timeoutMs) const
{
    std::unique_lock guard(m_lock);
    return m_filled.wait_for(guard, std::chrono::milliseconds(timeoutMs),
        [&] { return int(m_buffer.size()) >= frames || m_ended || !m_active; });
}

void SoundTrackFeed::run()
{
    constexpr int kBlock = 1024;
    std::vector<float> block(kBlock);
    std::vector<float> out;
    std::unique_ptr<TempoFilter> tempo;
    quint64 generation = 0;
    for (;;) {
        double from = 0;
        double speed = 1;
        bool restart = false;
        {
            std::unique_lock guard(m_lock);
            m_wake.wait(guard, [&] {
                return m_stop
                    || (m_active && !m_ended
                        && (m_generation != generation || int(m_buffer.size()) < kBufferFrames));
            });
            if (m_stop)
                return;
            if (m_generation != generation) {
                generation = m_generation;
                from = m_from;
                speed = m_tempo;
                restart = true;
            }
        }
        if (restart) {
            m_decoder->seek(from);
            tempo.reset();
            if (std::fabs(speed - 1.0) > 1e-3)
                tempo = TempoFilter::create(kRate, 1, speed);
        }
        int64_t got = m_decoder->read(block.data(), kBlock);
        bool ended = false;
        if (got <= 0 && m_loop && m_duration > 0) {
            // Music starts again from the top.
            m_decoder->seek(0);
            got = m_decoder->read(block.data(), kBlock);
        }
        out.clear();
        if (got > 0) {
            if (tempo)
                tempo->push(block.data(), int(got), out);
            else
                out.assign(block.begin(), block.begin() + got);
        } else {
            if (tempo)
                tempo->flush(out);
            ended = true;
        }
        {
            std::lock_guard guard(m_lock);
            // A start or stop while this block was decoded makes it stale.
            if (generation == m_generation) {
                m_buffer.insert(m_buffer.end(), out.begin(), out.end());
                m_ended = ended;
            }
        }
        m_filled.notify_all();
    }
}

} // namespace vx
