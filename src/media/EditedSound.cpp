#include "media/EditedSound.h"

#include "media/AudioFileDecoder.h"
#include "media/FFmpegHandles.h"

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace vx
{
namespace
{
constexpr int kChannels = 2;
constexpr int64_t kBlock = 4096;
// A speed this close to 1 plays unchanged.
constexpr double kSameRate = 0.001;
// Music this short is not looped at all.
constexpr double kShortestMusic = 0.1;

double playRate(double rate)
{
    return std::fabs(rate - 1) > kSameRate && rate > 0 ? rate : 1.0;
}
} // namespace

// FFmpeg's atempo filters on interleaved stereo float: the speed changes, the pitch stays.
struct EditedSound::Tempo {
    ff::FilterGraph graph{avfilter_graph_alloc()};
    AVFilterContext* in = nullptr;
    AVFilterContext* out = nullptr;
    ff::Frame frame{av_frame_alloc()};
    int64_t pts = 0;

    bool open(double rate)
    {
        const std::string source = "sample_rate=" + std::to_string(kRate)
            + ":sample_fmt=flt:channel_layout=stereo:time_base=1/" + std::to_string(kRate);
        if (!graph
            || avfilter_graph_create_filter(
                   &in, avfilter_get_by_name("abuffer"), "in", source.c_str(), nullptr, graph.get())
                < 0
            || avfilter_graph_create_filter(
                   &out, avfilter_get_by_name("abuffersink"), "out", nullptr, nullptr, graph.get())
                < 0)
            return false;
        std::string chain;
        for (double step : tempoSteps(rate))
            chain += (chain.empty() ? "" : ",") + ("atempo=" + std::to_string(step));
        chain += ",aformat=sample_fmts=flt:channel_layouts=stereo";
        ff::InOut outputs(avfilter_inout_alloc());
        ff::InOut inputs(avfilter_inout_alloc());
        outputs->name = av_strdup("in");
        outputs->filter_ctx = in;
        inputs->name = av_strdup("out");
        inputs->filter_ctx = out;
        AVFilterInOut* o = outputs.release();
        AVFilterInOut* i = inputs.release();
        const int parsed = avfilter_graph_parse_ptr(graph.get(), chain.c_str(), &i, &o, nullptr);
        avfilter_inout_free(&i);
        avfilter_inout_free(&o);
        return parsed >= 0 && avfilter_graph_config(graph.get(), nullptr) >= 0;
    }

    // Pushes `frames` frames (none: the end) and appends what comes out to `ready`.
    bool push(const float* samples, int64_t frames, std::vector<float>& ready)
    {
        if (frames > 0) {
            AVFrame* f = frame.get();
            av_frame_unref(f);
            f->format = AV_SAMPLE_FMT_FLT;
            f->sample_rate = kRate;
            f->nb_samples = int(frames);
            f->ch_layout = AV_CHANNEL_LAYOUT_STEREO;
            if (av_frame_get_buffer(f, 0) < 0)
                return false;
            std::memcpy(f->data[0], samples, size_t(frames * kChannels) * sizeof(float));
            f->pts = pts;
            pts += frames;
            if (av_buffersrc_add_frame(in, f) < 0)
                return false;
        } else if (av_buffersrc_add_frame(in, nullptr) < 0) {
            return false;
        }
        for (;;) {
            AVFrame* f = frame.get();
            av_frame_unref(f);
            const int rc = av_buffersink_get_frame(out, f);
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
                return true;
            if (rc < 0)
                return false;
            const auto* data = reinterpret_cast<const float*>(f->data[0]);
            ready.insert(ready.end(), data, data + size_t(f->nb_samples) * kChannels);
        }
    }
};

std::vector<double> EditedSound::tempoSteps(double rate)
{
    std::vector<double> steps;
    while (rate > 2.0) {
        steps.push_back(2.0);
        rate /= 2.0;
    }
    while (rate < 0.5) {
        steps.push_back(0.5);
        rate /= 0.5;
    }
    steps.push_back(rate);
    return steps;
}

double EditedSound::musicGain(double t, double total, double level, double fadeIn, double fadeOut)
{
    const double in = std::min(total / 2, fadeIn);
    const double out = std::min(total / 2, fadeOut);
    double gain = level;
    if (in > 0 && t < in)
        gain *= std::max(t, 0.0) / in;
    if (out > 0 && t > total - out)
        gain *= std::max(total - t, 0.0) / out;
    return gain;
}

std::unique_ptr<EditedSound> EditedSound::open(
    const SoundPlan& plan, const std::vector<MoviePiece>& pieces)
{
    auto s = std::unique_ptr<EditedSound>(new EditedSound);
    s->m_plan = plan;
    s->m_pieces = pieces;
    double out = 0;
    for (MoviePiece& p : s->m_pieces) {
        p.rate = playRate(p.rate);
        out += (p.end - p.start) / p.rate;
        s->m_pieceEnds.push_back(std::llround(out * kRate));
    }
    s->m_length = s->m_pieceEnds.empty() ? 0 : s->m_pieceEnds.back();
    if (!plan.source.empty())
        s->m_source = AudioFileDecoder::open(plan.source, kRate, kChannels);
    if (!plan.music.empty()) {
        s->m_music = AudioFileDecoder::open(plan.music, kRate, kChannels);
        if (s->m_music && s->m_music->duration() <= kShortestMusic)
            s->m_music.reset();
        if (s->m_music)
            s->m_musicLeft = std::llround(s->m_music->duration() * kRate);
    }
    if (!s->m_source && !s->m_music)
        return nullptr;
    if (s->m_source && !s->m_pieces.empty())
        s->startPiece(0);
    return s;
}

EditedSound::~EditedSound() = default;

bool EditedSound::startPiece(size_t index)
{
    m_piece = index;
    m_ready.clear();
    m_readyAt = 0;
    m_tempo.reset();
    m_flushed = false;
    m_inputLeft = 0;
    if (index >= m_pieces.size())
        return false;
    const MoviePiece& p = m_pieces[index];
    // The sound is read from the start and cut stretches are decoded and dropped: seeking
    // in compressed sound lands only near the wanted sample.
    const int64_t from = std::llround(p.start * kRate);
    if (from < m_sourceAt) {
        m_source = AudioFileDecoder::open(m_plan.source, kRate, kChannels);
        m_sourceAt = 0;
        if (!m_source)
            return false;
    }
    m_scratch.resize(size_t(kBlock * kChannels));
    while (m_sourceAt < from) {
        const int64_t got = m_source->read(m_scratch.data(), std::min(kBlock, from - m_sourceAt));
        if (got <= 0)
            return false;
        m_sourceAt += got;
    }
    m_inputLeft = std::llround((p.end - p.start) * kRate);
    if (p.rate != 1.0) {
        m_tempo = std::make_unique<Tempo>();
        if (!m_tempo->open(p.rate))
            m_tempo.reset();
    }
    return true;
}

void EditedSound::read(float* out, int64_t frames)
{
    readSource(out, frames);
    readMusic(out, frames);
    m_at += frames;
}

void EditedSound::readSource(float* out, int64_t frames)
{
    std::fill(out, out + frames * kChannels, 0.0f);
    int64_t done = 0;
    const float volume = float(m_plan.volume);
    while (m_source && done < frames && m_piece < m_pieces.size()) {
        const int64_t pieceLeft = m_pieceEnds[m_piece] - (m_at + done);
        if (pieceLeft <= 0) {
            startPiece(m_piece + 1);
            continue;
        }
        if (m_readyAt == m_ready.size()) {
            m_ready.clear();
            m_readyAt = 0;
            bool moved = false;
            if (m_inputLeft > 0) {
                m_scratch.resize(size_t(kBlock * kChannels));
                const int64_t got = m_source->read(m_scratch.data(), std::min(kBlock, m_inputLeft));
                moved = true;
                if (got <= 0) {
                    m_inputLeft = 0;
                } else {
                    m_inputLeft -= got;
                    m_sourceAt += got;
                    if (!m_tempo)
                        m_ready.assign(m_scratch.begin(), m_scratch.begin() + got * kChannels);
                    else if (!m_tempo->push(m_scratch.data(), got, m_ready))
                        m_inputLeft = 0;
                }
            } else if (m_tempo && !m_flushed) {
                m_flushed = true;
                moved = true;
                m_tempo->push(nullptr, 0, m_ready);
            }
            if (!moved) {
                // The piece's sound ran out early: the rest of it is silent.
                done += std::min(pieceLeft, frames - done);
                continue;
            }
            if (m_ready.empty())
                continue;
        }
        const int64_t n
            = std::min({frames - done, pieceLeft, int64_t(m_ready.size() - m_readyAt) / kChannels});
        const float* from = m_ready.data() + m_readyAt;
        float* to = out + done * kChannels;
        for (int64_t i = 0; i < n * kChannels; ++i)
            to[i] = from[i] * volume;
        m_readyAt += size_t(n * kChannels);
        done += n;
    }
}

void EditedSound::readMusic(float* out, int64_t frames)
{
    if (!m_music)
        return;
    m_scratch.resize(size_t(frames * kChannels));
    int64_t done = 0;
    bool restarted = false;
    while (done < frames && m_at + done < m_length) {
        const int64_t want = std::min({frames - done, m_length - (m_at + done), m_musicLeft});
        const int64_t got = want > 0 ? m_music->read(m_scratch.data() + done * kChannels, want) : 0;
        if (got < 0 || (got == 0 && restarted)) {
            m_music.reset();
            break;
        }
        if (got == 0) {
            // Each repetition plays the music from its beginning for its stated length.
            m_music = AudioFileDecoder::open(m_plan.music, kRate, kChannels);
            if (!m_music)
                break;
            m_musicLeft = std::llround(m_music->duration() * kRate);
            restarted = true;
            continue;
        }
        restarted = false;
        m_musicLeft -= got;
        const double total = double(m_length) / kRate;
        for (int64_t i = done; i < done + got; ++i) {
            const double t = double(m_at + i) / kRate;
            const float gain
                = float(musicGain(t, total, m_plan.musicVolume, m_plan.fadeIn, m_plan.fadeOut));
            out[i * kChannels] += m_scratch[size_t(i * kChannels)] * gain;
            out[i * kChannels + 1] += m_scratch[size_t(i * kChannels + 1)] * gain;
        }
        done += got;
    }
}

} // namespace vx
