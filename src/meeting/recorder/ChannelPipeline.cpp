#include "meeting/recorder/ChannelPipeline.h"

#include "media/Resampler.h"
#include "media/SoundFile.h"
#include "meeting/recorder/MeetingAudioFormat.h"

#include <algorithm>
#include <cmath>

using vx::AudioBuffer;

namespace
{
// A gap up to this long is left alone; longer ones are filled with silence.
constexpr double gapTolerance = 0.4;
// At most this much silence is inserted before one buffer; the rest comes before the next.
constexpr double maxSilence = 600;
constexpr double levelInterval = 0.06;
} // namespace

ChannelPipeline::ChannelPipeline(MeetingChannel channel, std::shared_ptr<MeetingClock> clock,
    std::filesystem::path fileURL, std::shared_ptr<const WallClock> wall, size_t queueLimit)
    : m_channel(channel)
    , m_clock(std::move(clock))
    , m_fileURL(std::move(fileURL))
    , m_wall(wall ? std::move(wall) : std::make_shared<SystemWallClock>())
    , m_queueLimit(queueLimit)
{
    m_thread = std::thread([this] { run(); });
}

ChannelPipeline::~ChannelPipeline()
{
    {
        std::lock_guard guard(m_queueLock);
        m_stopping = true;
    }
    m_queueChanged.notify_all();
    m_thread.join();
}

void ChannelPipeline::setTranscriber(std::shared_ptr<LiveTranscriber> transcriber)
{
    post([this, t = std::move(transcriber)]() mutable { m_transcriber = std::move(t); }, false);
}

void ChannelPipeline::setOnLevel(std::function<void(float)> onLevel)
{
    post([this, f = std::move(onLevel)]() mutable { m_onLevel = std::move(f); }, false);
}

bool ChannelPipeline::submit(AudioBuffer buffer)
{
    {
        std::lock_guard guard(m_queueLock);
        if (m_queuedBuffers >= m_queueLimit)
            return false;
        ++m_queuedBuffers;
        m_queue.emplace_back([this, b = std::move(buffer)] { append(b); }, true);
    }
    m_queueChanged.notify_all();
    return true;
}

void ChannelPipeline::setMuted(bool muted)
{
    post([this, muted] { m_muted = muted; }, false);
}

void ChannelPipeline::setPaused(bool paused)
{
    post([this, paused] { m_paused = paused; }, false);
}

void ChannelPipeline::close()
{
    post(
        [this] {
            m_closed = true;
            m_file.reset();
            m_fileConverter.reset();
        },
        false);
}

void ChannelPipeline::waitIdle()
{
    std::unique_lock guard(m_queueLock);
    m_queueChanged.wait(guard, [this] { return m_queue.empty() && !m_busy; });
}

void ChannelPipeline::whenQueueDone(std::function<void()> block)
{
    post(std::move(block), false);
}

std::optional<double> ChannelPipeline::startOffset() const
{
    std::lock_guard guard(m_offsetLock);
    return m_startOffset;
}

void ChannelPipeline::post(std::function<void()> task, bool isBuffer)
{
    {
        std::lock_guard guard(m_queueLock);
        m_queue.emplace_back(std::move(task), isBuffer);
    }
    m_queueChanged.notify_all();
}

void ChannelPipeline::run()
{
    std::unique_lock guard(m_queueLock);
    for (;;) {
        m_queueChanged.wait(guard, [this] { return m_stopping || !m_queue.empty(); });
        if (m_queue.empty())
            return;
        auto [task, isBuffer] = std::move(m_queue.front());
        m_queue.pop_front();
        if (isBuffer)
            --m_queuedBuffers;
        m_busy = true;
        guard.unlock();
        task();
        task = nullptr;
        guard.lock();
        m_busy = false;
        m_queueChanged.notify_all();
    }
}

void ChannelPipeline::append(const AudioBuffer& captured)
{
    if (m_paused || m_closed || !m_clock->isRunning())
        return;
    auto converted = toMeetingFormat(captured);
    if (!converted)
        return;
    AudioBuffer& buffer = *converted;
    if (m_muted)
        std::fill_n(buffer.floats(), buffer.frames, 0.0f);

    const double r = MeetingAudio::sampleRate;
    const double t = m_clock->elapsed();
    double start;
    {
        std::lock_guard guard(m_offsetLock);
        if (!m_startOffset)
            m_startOffset = std::max(0.0, t - double(buffer.frames) / r);
        start = *m_startOffset;
    }
    const int64_t expectedByEnd = int64_t((t - start) * r);
    const int64_t gap = (expectedByEnd - buffer.frames) - m_framesFed;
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
    if (!m_converter || m_converter->input() != buffer.format)
        m_converter = vx::Resampler::create(buffer.format, MeetingAudio::format());
    if (!m_converter)
        return std::nullopt;
    const int64_t capacity
        = buffer.frames * MeetingAudio::sampleRate / buffer.format.sampleRate + 64;
    auto out = m_converter->convert(buffer, capacity);
    if (!out || out->frames == 0)
        return std::nullopt;
    return out;
}

void ChannelPipeline::writeAndFeed(const AudioBuffer& buffer)
{
    // A closed channel never opens its file again: that would replace the recording.
    if (!m_file && !m_closed) {
        m_file = vx::CafWriter::create(m_fileURL, MeetingAudio::fileSampleRate);
        if (m_file)
            m_fileConverter = vx::Resampler::create(
                MeetingAudio::format(), vx::AudioFormat::monoFloat(MeetingAudio::fileSampleRate));
        if (!m_fileConverter)
            m_file.reset();
    }
    if (m_file && m_fileConverter) {
        const int64_t capacity
            = buffer.frames * MeetingAudio::fileSampleRate / MeetingAudio::sampleRate + 64;
        auto out = m_fileConverter->convert(buffer, capacity);
        if (out && out->frames > 0)
            m_file->write(out->floats(), out->frames);
    }
    if (m_transcriber)
        feedTranscriber(buffer);
    m_framesFed += buffer.frames;
}

void ChannelPipeline::feedTranscriber(const AudioBuffer& buffer)
{
    const float* samples = buffer.floats();
    float a = 0;
    for (int64_t i = 0; i < buffer.frames; ++i)
        a = std::max(a, std::fabs(samples[i]));
    if (a > 0.004f)
        m_speechPeak = std::max(m_speechPeak * 0.995f, a);
    else
        m_speechPeak *= 0.999f;
    const float gain = m_speechPeak <= 0.01f ? 8.0f : std::min(8.0f, 0.45f / m_speechPeak);
    if (gain <= 1.05f || buffer.frames == 0) {
        m_transcriber->feed(buffer);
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
    m_transcriber->feed(louder);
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
    m_peak = std::max(m_peak, float(std::clamp(level, 0.0, 1.0)));
    const double now = m_wall->now();
    if (now - m_lastLevelReport > levelInterval) {
        m_lastLevelReport = now;
        if (m_onLevel)
            m_onLevel(m_peak);
        m_peak = 0;
    }
}
