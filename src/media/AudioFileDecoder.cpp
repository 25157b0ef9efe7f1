#include "media/AudioFileDecoder.h"

#include "media/FFmpegHandles.h"
#include "media/Resampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vx
{

struct AudioFileDecoder::Handles {
    ff::InputContext input;
    ff::CodecContext codec;
    ff::Frame frame{av_frame_alloc()};
    ff::Packet packet{av_packet_alloc()};
    std::unique_ptr<Resampler> resampler;
    int stream = -1;
    bool draining = false;
};

std::unique_ptr<AudioFileDecoder> AudioFileDecoder::open(
    const std::filesystem::path& path, int sampleRate, int channels)
{
    auto h = std::make_unique<Handles>();
    AVFormatContext* input = nullptr;
    if (avformat_open_input(&input, path.c_str(), nullptr, nullptr) < 0)
        return nullptr;
    h->input.reset(input);
    if (avformat_find_stream_info(input, nullptr) < 0)
        return nullptr;
    const AVCodec* codec = nullptr;
    h->stream = av_find_best_stream(input, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (h->stream < 0 || !codec)
        return nullptr;
    const AVStream* stream = input->streams[h->stream];
    h->codec.reset(avcodec_alloc_context3(codec));
    if (!h->codec || avcodec_parameters_to_context(h->codec.get(), stream->codecpar) < 0
        || avcodec_open2(h->codec.get(), codec, nullptr) < 0)
        return nullptr;

    h->resampler = Resampler::fromDecoded(
        h->codec->ch_layout, h->codec->sample_fmt, h->codec->sample_rate, channels, sampleRate);
    if (!h->resampler)
        return nullptr;

    double duration = -1;
    if (stream->duration != AV_NOPTS_VALUE)
        duration = double(stream->duration) * av_q2d(stream->time_base);
    else if (input->duration != AV_NOPTS_VALUE)
        duration = double(input->duration) / AV_TIME_BASE;
    return std::unique_ptr<AudioFileDecoder>(
        new AudioFileDecoder(std::move(h), sampleRate, channels, duration));
}

AudioFileDecoder::AudioFileDecoder(
    std::unique_ptr<Handles> handles, int rate, int channels, double duration)
    : m_h(std::move(handles))
    , m_rate(rate)
    , m_channels(channels)
    , m_duration(duration)
{
}

AudioFileDecoder::~AudioFileDecoder() = default;

// Decodes until some samples are pending or the stream has ended.
bool AudioFileDecoder::decodeMore()
{
    m_pending.clear();
    m_pendingAt = 0;
    while (m_pending.empty()) {
        int rc = avcodec_receive_frame(m_h->codec.get(), m_h->frame.get());
        if (rc == 0) {
            AVFrame* f = m_h->frame.get();
            const int64_t room = m_h->resampler->room(f->nb_samples);
            m_pending.resize(size_t(room) * size_t(m_channels));
            uint8_t* out[] = {reinterpret_cast<uint8_t*>(m_pending.data())};
            if (m_seekTo >= 0) {
                const AVStream* s = m_h->input->streams[m_h->stream];
                int64_t pts = f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp
                                                                         : f->pts;
                if (pts != AV_NOPTS_VALUE && s->start_time != AV_NOPTS_VALUE)
                    pts -= s->start_time;
                const double at
                    = pts == AV_NOPTS_VALUE ? m_seekTo : double(pts) * av_q2d(s->time_base);
                m_skip = std::max<int64_t>(0, std::llround((m_seekTo - at) * m_rate));
                m_seekTo = -1;
            }
            const int64_t got = m_h->resampler->convert(f->extended_data, f->nb_samples, out, room);
            av_frame_unref(f);
            if (got < 0)
                return false;
            m_pending.resize(size_t(got) * size_t(m_channels));
            // A seek lands on the packet before the time; its head is not wanted.
            const int64_t drop = std::min<int64_t>(m_skip, got);
            m_pending.erase(m_pending.begin(), m_pending.begin() + drop * m_channels);
            m_skip -= drop;
            continue;
        }
        if (rc == AVERROR_EOF) {
            // What the resampler still holds comes out last.
            const int64_t room = m_h->resampler->room(0);
            if (room > 0) {
                m_pending.resize(size_t(room) * size_t(m_channels));
                uint8_t* out[] = {reinterpret_cast<uint8_t*>(m_pending.data())};
                const int64_t got = m_h->resampler->convert(nullptr, 0, out, room);
                m_pending.resize(size_t(std::max<int64_t>(got, 0)) * size_t(m_channels));
            }
            m_ended = m_pending.empty();
            return true;
        }
        if (rc != AVERROR(EAGAIN))
            return false;
        if (m_h->draining)
            return false;
        rc = av_read_frame(m_h->input.get(), m_h->packet.get());
        if (rc == AVERROR_EOF) {
            m_h->draining = true;
            avcodec_send_packet(m_h->codec.get(), nullptr);
            continue;
        }
        if (rc < 0)
            return false;
        if (m_h->packet->stream_index == m_h->stream)
            rc = avcodec_send_packet(m_h->codec.get(), m_h->packet.get());
        av_packet_unref(m_h->packet.get());
        if (rc < 0 && rc != AVERROR(EAGAIN))
            return false;
    }
    return true;
}

int64_t AudioFileDecoder::read(float* out, int64_t count)
{
    int64_t done = 0;
    while (done < count) {
        if (m_pendingAt == m_pending.size()) {
            if (m_ended || m_failed)
                break;
            if (!decodeMore()) {
                m_failed = true;
                break;
            }
            continue;
        }
        const int64_t n
            = std::min<int64_t>(count - done, int64_t(m_pending.size() - m_pendingAt) / m_channels);
        std::memcpy(out + done * m_channels, m_pending.data() + m_pendingAt,
            size_t(n * m_channels) * sizeof(float));
        m_pendingAt += size_t(n * m_channels);
        done += n;
    }
    if (done == 0 && m_failed)
        return -1;
    return done;
}

bool AudioFileDecoder::seek(double seconds)
{
    const AVStream* s = m_h->input->streams[m_h->stream];
    seconds = std::max(0.0, seconds);
    int64_t ts = int64_t(seconds / av_q2d(s->time_base));
    if (s->start_time != AV_NOPTS_VALUE)
        ts += s->start_time;
    if (av_seek_frame(m_h->input.get(), m_h->stream, ts, AVSEEK_FLAG_BACKWARD) < 0)
        return false;
    avcodec_flush_buffers(m_h->codec.get());
    // What the resampler held is from before the jump.
    m_h->resampler->reset();
    m_h->draining = false;
    m_pending.clear();
    m_pendingAt = 0;
    m_ended = false;
    m_failed = false;
    m_seekTo = seconds;
    m_skip = 0;
    return true;
}

} // namespace vx
