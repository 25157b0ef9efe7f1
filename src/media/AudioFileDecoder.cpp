#include "media/AudioFileDecoder.h"

#include "media/FFmpegHandles.h"
#include "media/Resampler.h"
#include "media/VideoDecoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

namespace
{
// Holes in a stream's times up to this long are taken for timing jitter and closed up.
constexpr double kLongestUnfilledGap = 0.05;
} // namespace

struct AudioFileDecoder::Handles {
    ff::InputContext input;
    ff::CodecContext codec;
    ff::Frame frame{av_frame_alloc()};
    ff::Packet packet{av_packet_alloc()};
    std::unique_ptr<Resampler> resampler;
    int stream = -1;
    // The start of the file's timeline in the stream's time base, and whether the sound
    // starts after it.
    int64_t origin = 0;
    bool late = false;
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
    // Only the sound is read: the demuxer then skips the other streams' samples instead of
    // reading them, which for a screen recording is the whole picture stream once more.
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        if (int(i) != h->stream)
            input->streams[i]->discard = AVDISCARD_ALL;
    }
    const AVStream* stream = input->streams[h->stream];
    h->codec.reset(avcodec_alloc_context3(codec));
    if (!h->codec || avcodec_parameters_to_context(h->codec.get(), stream->codecpar) < 0
        || avcodec_open2(h->codec.get(), codec, nullptr) < 0)
        return nullptr;

    h->resampler = Resampler::fromDecoded(
        h->codec->ch_layout, h->codec->sample_fmt, h->codec->sample_rate, channels, sampleRate);
    if (!h->resampler)
        return nullptr;

    h->origin = timelineOrigin(input, stream);
    h->late = stream->start_time != AV_NOPTS_VALUE && stream->start_time > h->origin;
    double duration = -1;
    if (stream->duration != AV_NOPTS_VALUE)
        duration = double(stream->duration + (h->late ? stream->start_time - h->origin : 0))
            * av_q2d(stream->time_base);
    else if (input->duration != AV_NOPTS_VALUE)
        duration = double(input->duration) / AV_TIME_BASE;
    return std::unique_ptr<AudioFileDecoder>(
        new AudioFileDecoder(std::move(h), sampleRate, channels, duration));
}

AudioFileDecoder::AudioFileDecoder(
    std::unique_ptr<Handles> handles, int rate, int channels, double duration)
    : h_(std::move(handles))
    , rate_(rate)
    , channels_(channels)
    , duration_(duration)
{
    // The first decoded samples tell how long the silence before them lasts.
    if (h_->late)
        seekTo_ = 0;
}

AudioFileDecoder::~AudioFileDecoder() = default;

// Decodes until some samples are pending or the stream has ended.
bool AudioFileDecoder::decodeMore()
{
    pending_.clear();
    pendingAt_ = 0;
    while (pending_.empty()) {
        int rc = avcodec_receive_frame(h_->codec.get(), h_->frame.get());
        if (rc == 0) {
            AVFrame* f = h_->frame.get();
            const int64_t room = h_->resampler->room(f->nb_samples);
            pending_.resize(size_t(room) * size_t(channels_));
            uint8_t* out[] = {reinterpret_cast<uint8_t*>(pending_.data())};
            const AVStream* s = h_->input->streams[h_->stream];
            const int64_t pts
                = f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
            const std::optional<double> at = pts == AV_NOPTS_VALUE
                ? std::nullopt
                : std::optional<double>(double(pts - h_->origin) * av_q2d(s->time_base));
            if (seekTo_ >= 0) {
                const double from = at.value_or(seekTo_);
                skip_ = std::max<int64_t>(0, std::llround((seekTo_ - from) * rate_));
                if (h_->late)
                    silence_ = std::max<int64_t>(0, std::llround((from - seekTo_) * rate_));
                seekTo_ = -1;
            } else if (at && soundEnd_ >= 0 && *at - soundEnd_ >= kLongestUnfilledGap) {
                // A hole in the stream's times (a recording whose sound came in late after
                // a first block) is heard as silence, where players place what follows.
                silence_ = std::llround((*at - soundEnd_) * rate_);
            }
            soundEnd_
                = at && f->sample_rate > 0 ? *at + double(f->nb_samples) / f->sample_rate : -1;
            const int64_t got = h_->resampler->convert(f->extended_data, f->nb_samples, out, room);
            av_frame_unref(f);
            if (got < 0)
                return false;
            pending_.resize(size_t(got) * size_t(channels_));
            // A seek lands on the packet before the time; its head is not wanted.
            const int64_t drop = std::min<int64_t>(skip_, got);
            pending_.erase(pending_.begin(), pending_.begin() + drop * channels_);
            skip_ -= drop;
            pending_.insert(pending_.begin(), size_t(silence_ * channels_), 0.0f);
            silence_ = 0;
            continue;
        }
        if (rc == AVERROR_EOF) {
            // What the resampler still holds comes out last.
            const int64_t room = h_->resampler->room(0);
            if (room > 0) {
                pending_.resize(size_t(room) * size_t(channels_));
                uint8_t* out[] = {reinterpret_cast<uint8_t*>(pending_.data())};
                const int64_t got = h_->resampler->convert(nullptr, 0, out, room);
                pending_.resize(size_t(std::max<int64_t>(got, 0)) * size_t(channels_));
            }
            ended_ = pending_.empty();
            return true;
        }
        if (rc != AVERROR(EAGAIN))
            return false;
        if (h_->draining)
            return false;
        rc = av_read_frame(h_->input.get(), h_->packet.get());
        if (rc == AVERROR_EOF) {
            h_->draining = true;
            avcodec_send_packet(h_->codec.get(), nullptr);
            continue;
        }
        if (rc < 0)
            return false;
        if (h_->packet->stream_index == h_->stream)
            rc = avcodec_send_packet(h_->codec.get(), h_->packet.get());
        av_packet_unref(h_->packet.get());
        if (rc < 0 && rc != AVERROR(EAGAIN))
            return false;
    }
    return true;
}

int64_t AudioFileDecoder::read(float* out, int64_t count)
{
    int64_t done = 0;
    while (done < count) {
        if (pendingAt_ == pending_.size()) {
            if (ended_ || failed_)
                break;
            if (!decodeMore()) {
                failed_ = true;
                break;
            }
            continue;
        }
        const int64_t n
            = std::min<int64_t>(count - done, int64_t(pending_.size() - pendingAt_) / channels_);
        std::memcpy(out + done * channels_, pending_.data() + pendingAt_,
            size_t(n * channels_) * sizeof(float));
        pendingAt_ += size_t(n * channels_);
        done += n;
    }
    if (done == 0 && failed_)
        return -1;
    return done;
}

bool AudioFileDecoder::seek(double seconds)
{
    const AVStream* s = h_->input->streams[h_->stream];
    seconds = std::max(0.0, seconds);
    int64_t ts = int64_t(seconds / av_q2d(s->time_base));
    if (s->start_time != AV_NOPTS_VALUE)
        ts += h_->origin;
    // Before the first sample of sound that starts late there is nothing to land on; the
    // silence up to it is given instead.
    if (h_->late)
        ts = std::max(ts, s->start_time);
    if (av_seek_frame(h_->input.get(), h_->stream, ts, AVSEEK_FLAG_BACKWARD) < 0)
        return false;
    avcodec_flush_buffers(h_->codec.get());
    // What the resampler held is from before the jump.
    h_->resampler->reset();
    h_->draining = false;
    pending_.clear();
    pendingAt_ = 0;
    ended_ = false;
    failed_ = false;
    seekTo_ = seconds;
    skip_ = 0;
    silence_ = 0;
    soundEnd_ = -1;
    return true;
}
