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
            chain += (chain.empty() ? "" : ",") + ("atempo=" + ff::number(step));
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
    s->plan_ = plan;
    s->pieces_ = pieces;
    double out = 0;
    for (MoviePiece& p : s->pieces_) {
        p.rate = playRate(p.rate);
        out += (p.end - p.start) / p.rate;
        s->pieceEnds_.push_back(std::llround(out * kRate));
    }
    s->length_ = s->pieceEnds_.empty() ? 0 : s->pieceEnds_.back();
    if (!plan.source.empty())
        s->source_ = AudioFileDecoder::open(plan.source, kRate, kChannels);
    if (!plan.music.empty()) {
        s->music_ = AudioFileDecoder::open(plan.music, kRate, kChannels);
        if (s->music_ && s->music_->duration() <= kShortestMusic)
            s->music_.reset();
        if (s->music_)
            s->musicLeft_ = std::llround(s->music_->duration() * kRate);
    }
    if (!s->source_ && !s->music_)
        return nullptr;
    if (s->source_ && !s->pieces_.empty())
        s->startPiece(0);
    return s;
}

EditedSound::~EditedSound() = default;

bool EditedSound::startPiece(size_t index)
{
    piece_ = index;
    ready_.clear();
    readyAt_ = 0;
    tempo_.reset();
    flushed_ = false;
    inputLeft_ = 0;
    if (index >= pieces_.size())
        return false;
    const MoviePiece& p = pieces_[index];
    // The sound is read from the start and cut stretches are decoded and dropped: seeking
    // in compressed sound lands only near the wanted sample.
    const int64_t from = std::llround(p.start * kRate);
    if (from < sourceAt_) {
        source_ = AudioFileDecoder::open(plan_.source, kRate, kChannels);
        sourceAt_ = 0;
        if (!source_)
            return false;
    }
    scratch_.resize(size_t(kBlock * kChannels));
    while (sourceAt_ < from) {
        const int64_t got = source_->read(scratch_.data(), std::min(kBlock, from - sourceAt_));
        if (got <= 0)
            return false;
        sourceAt_ += got;
    }
    inputLeft_ = std::llround((p.end - p.start) * kRate);
    if (p.rate != 1.0) {
        tempo_ = std::make_unique<Tempo>();
        if (!tempo_->open(p.rate))
            tempo_.reset();
    }
    return true;
}

void EditedSound::read(float* out, int64_t frames)
{
    readSource(out, frames);
    readMusic(out, frames);
    at_ += frames;
}

void EditedSound::readSource(float* out, int64_t frames)
{
    std::fill(out, out + frames * kChannels, 0.0f);
    int64_t done = 0;
    const float volume = float(plan_.volume);
    while (source_ && done < frames && piece_ < pieces_.size()) {
        const int64_t pieceLeft = pieceEnds_[piece_] - (at_ + done);
        if (pieceLeft <= 0) {
            startPiece(piece_ + 1);
            continue;
        }
        if (readyAt_ == ready_.size()) {
            ready_.clear();
            readyAt_ = 0;
            bool moved = false;
            if (inputLeft_ > 0) {
                scratch_.resize(size_t(kBlock * kChannels));
                const int64_t got = source_->read(scratch_.data(), std::min(kBlock, inputLeft_));
                moved = true;
                if (got <= 0) {
                    inputLeft_ = 0;
                } else {
                    inputLeft_ -= got;
                    sourceAt_ += got;
                    if (!tempo_)
                        ready_.assign(scratch_.begin(), scratch_.begin() + got * kChannels);
                    else if (!tempo_->push(scratch_.data(), got, ready_))
                        inputLeft_ = 0;
                }
            } else if (tempo_ && !flushed_) {
                flushed_ = true;
                moved = true;
                tempo_->push(nullptr, 0, ready_);
            }
            if (!moved) {
                // The piece's sound ran out early: the rest of it is silent.
                done += std::min(pieceLeft, frames - done);
                continue;
            }
            if (ready_.empty())
                continue;
        }
        const int64_t n
            = std::min({frames - done, pieceLeft, int64_t(ready_.size() - readyAt_) / kChannels});
        const float* from = ready_.data() + readyAt_;
        float* to = out + done * kChannels;
        for (int64_t i = 0; i < n * kChannels; ++i)
            to[i] = from[i] * volume;
        readyAt_ += size_t(n * kChannels);
        done += n;
    }
}

void EditedSound::readMusic(float* out, int64_t frames)
{
    if (!music_)
        return;
    scratch_.resize(size_t(frames * kChannels));
    int64_t done = 0;
    bool restarted = false;
    while (done < frames && at_ + done < length_) {
        const int64_t want = std::min({frames - done, length_ - (at_ + done), musicLeft_});
        const int64_t got = want > 0 ? music_->read(scratch_.data() + done * kChannels, want) : 0;
        if (got < 0 || (got == 0 && restarted)) {
            music_.reset();
            break;
        }
        if (got == 0) {
            // Each repetition plays the music from its beginning for its stated length.
            music_ = AudioFileDecoder::open(plan_.music, kRate, kChannels);
            if (!music_)
                break;
            musicLeft_ = std::llround(music_->duration() * kRate);
            restarted = true;
            continue;
        }
        restarted = false;
        musicLeft_ -= got;
        const double total = double(length_) / kRate;
        for (int64_t i = done; i < done + got; ++i) {
            const double t = double(at_ + i) / kRate;
            const float gain
                = float(musicGain(t, total, plan_.musicVolume, plan_.fadeIn, plan_.fadeOut));
            out[i * kChannels] += scratch_[size_t(i * kChannels)] * gain;
            out[i * kChannels + 1] += scratch_[size_t(i * kChannels + 1)] * gain;
        }
        done += got;
    }
}
