#include "media/Resampler.h"

#include "media/FFmpegHandles.h"

#include <vector>

extern "C" {
#include <libavutil/opt.h>
}

namespace vx
{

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
    return std::unique_ptr<Resampler>(new Resampler(from, to, swr));
}

Resampler::Resampler(const AudioFormat& from, const AudioFormat& to, SwrContext* swr)
    : m_from(from)
    , m_to(to)
    , m_swr(swr)
{
}

Resampler::~Resampler()
{
    swr_free(&m_swr);
}

std::optional<AudioBuffer> Resampler::convert(const AudioBuffer& in, int64_t capacity)
{
    if (in.format != m_from || capacity <= 0)
        return std::nullopt;
    AudioBuffer out = AudioBuffer::zeros(m_to, capacity);
    std::vector<uint8_t*> outPlanes;
    for (auto& plane : out.planes)
        outPlanes.push_back(plane.data());
    std::vector<const uint8_t*> inPlanes;
    for (const auto& plane : in.planes)
        inPlanes.push_back(plane.data());
    const int got
        = swr_convert(m_swr, outPlanes.data(), int(capacity), inPlanes.data(), int(in.frames));
    if (got < 0)
        return std::nullopt;
    out.truncate(got);
    return out;
}

} // namespace vx
