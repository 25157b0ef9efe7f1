#include "media/Resampler.h"

#include "media/FFmpegHandles.h"

#include <algorithm>
#include <vector>

extern "C" {
#include <libavutil/opt.h>
}

namespace
{
AVSampleFormat avFormat(const AudioFormat& f)
{
    const bool planar = !f.interleaved && f.channels > 1;
    if (f.type == SampleType::float32)
        return planar ? AV_SAMPLE_FMT_FLTP : AV_SAMPLE_FMT_FLT;
    return planar ? AV_SAMPLE_FMT_S16P : AV_SAMPLE_FMT_S16;
}
} // namespace

std::unique_ptr<Resampler> Resampler::create(const AudioFormat& from, const AudioFormat& to)
{
    if (from.channels < 1 || to.channels < 1 || from.sampleRate <= 0 || to.sampleRate <= 0)
        return nullptr;
    AVChannelLayout inLayout, outLayout;
    av_channel_layout_default(&inLayout, from.channels);
    av_channel_layout_default(&outLayout, to.channels);
    SwrContext* swr = nullptr;
    int rc = swr_alloc_set_opts2(&swr, &outLayout, avFormat(to), to.sampleRate, &inLayout,
        avFormat(from), from.sampleRate, 0, nullptr);
    av_channel_layout_uninit(&inLayout);
    av_channel_layout_uninit(&outLayout);
    if (rc >= 0 && swr && to.channels == 1 && from.channels > 1) {
        // Mixing down averages the channels, so speech on all of them cannot clip.
        std::vector<double> matrix(size_t(from.channels), 1.0 / from.channels);
        rc = swr_set_matrix(swr, matrix.data(), from.channels);
    }
    if (rc < 0 || !swr || swr_init(swr) < 0) {
        swr_free(&swr);
        return nullptr;
    }
    return std::unique_ptr<Resampler>(new Resampler(from, to, swr, true));
}

std::unique_ptr<Resampler> Resampler::fromDecoded(
    const AVChannelLayout& layout, int sampleFormat, int sampleRate, int channels, int rate)
{
    if (channels < 1 || sampleRate <= 0 || rate <= 0)
        return nullptr;
    AVChannelLayout outLayout;
    av_channel_layout_default(&outLayout, channels);
    SwrContext* swr = nullptr;
    const int rc = swr_alloc_set_opts2(&swr, &outLayout, AV_SAMPLE_FMT_FLT, rate,
        const_cast<AVChannelLayout*>(&layout), AVSampleFormat(sampleFormat), sampleRate, 0,
        nullptr);
    av_channel_layout_uninit(&outLayout);
    if (rc < 0 || !swr || swr_init(swr) < 0) {
        swr_free(&swr);
        return nullptr;
    }
    const AudioFormat from{SampleType::float32, sampleRate, layout.nb_channels, false};
    const AudioFormat to{SampleType::float32, rate, channels, true};
    return std::unique_ptr<Resampler>(new Resampler(from, to, swr, false));
}

Resampler::Resampler(const AudioFormat& from, const AudioFormat& to, SwrContext* swr, bool ours)
    : from_(from)
    , to_(to)
    , swr_(swr)
    , ours_(ours)
{
}

Resampler::~Resampler()
{
    swr_free(&swr_);
}

std::optional<AudioBuffer> Resampler::convert(const AudioBuffer& in, int64_t capacity)
{
    if (!ours_ || in.format != from_ || capacity <= 0)
        return std::nullopt;
    AudioBuffer out = AudioBuffer::zeros(to_, capacity);
    std::vector<uint8_t*> outPlanes;
    for (auto& plane : out.planes)
        outPlanes.push_back(plane.data());
    std::vector<const uint8_t*> inPlanes;
    for (const auto& plane : in.planes)
        inPlanes.push_back(plane.data());
    const int64_t got = convert(inPlanes.data(), in.frames, outPlanes.data(), capacity);
    if (got < 0)
        return std::nullopt;
    out.truncate(got);
    return out;
}

int64_t Resampler::room(int64_t frames) const
{
    return std::max(0, swr_get_out_samples(swr_, int(frames)));
}

int64_t Resampler::convert(
    const uint8_t* const* in, int64_t frames, uint8_t* const* out, int64_t capacity)
{
    const int got = swr_convert(swr_, const_cast<uint8_t**>(out), int(capacity),
        const_cast<const uint8_t**>(in), in ? int(frames) : 0);
    return got < 0 ? -1 : got;
}

void Resampler::reset()
{
    // Starting the context again drops what it held.
    swr_init(swr_);
}
