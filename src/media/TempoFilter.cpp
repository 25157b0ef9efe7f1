#include "media/TempoFilter.h"

#include "media/FFmpegHandles.h"

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/opt.h>
}

#include <cmath>
#include <cstring>
#include <string>

struct TempoFilter::Graph {
    ff::FilterGraph graph{avfilter_graph_alloc()};
    AVFilterContext* source = nullptr;
    AVFilterContext* sink = nullptr;
    ff::Frame frame{av_frame_alloc()};
    int sampleRate = 48000;
    int64_t pts = 0;
};

namespace
{
// One atempo covers 0.5…100; anything else becomes a chain of factors inside that range.
std::string tempoChain(double tempo)
{
    std::string chain;
    auto add = [&](double factor) {
        if (!chain.empty())
            chain += ',';
        chain += "atempo=" + ff::number(factor);
    };
    while (tempo > 100) {
        add(100);
        tempo /= 100;
    }
    while (tempo < 0.5) {
        add(0.5);
        tempo /= 0.5;
    }
    add(tempo);
    return chain;
}
} // namespace

std::unique_ptr<TempoFilter> TempoFilter::create(int sampleRate, int channels, double tempo)
{
    if (!(tempo > 0) || !std::isfinite(tempo) || sampleRate <= 0 || channels <= 0)
        return nullptr;
    auto g = std::make_unique<Graph>();
    if (!g->graph || !g->frame)
        return nullptr;
    g->sampleRate = sampleRate;
    AVChannelLayout layout;
    av_channel_layout_default(&layout, channels);
    char layoutName[64] = {};
    av_channel_layout_describe(&layout, layoutName, sizeof layoutName);
    const std::string args = "sample_rate=" + std::to_string(sampleRate)
        + ":sample_fmt=flt:channel_layout=" + layoutName + ":time_base=1/"
        + std::to_string(sampleRate);
    if (avfilter_graph_create_filter(&g->source, avfilter_get_by_name("abuffer"), "in",
            args.c_str(), nullptr, g->graph.get())
            < 0
        || avfilter_graph_create_filter(&g->sink, avfilter_get_by_name("abuffersink"), "out",
               nullptr, nullptr, g->graph.get())
            < 0)
        return nullptr;

    ff::InOut outputs(avfilter_inout_alloc());
    ff::InOut inputs(avfilter_inout_alloc());
    if (!outputs || !inputs)
        return nullptr;
    outputs->name = av_strdup("in");
    outputs->filter_ctx = g->source;
    inputs->name = av_strdup("out");
    inputs->filter_ctx = g->sink;
    AVFilterInOut* in = inputs.release();
    AVFilterInOut* out = outputs.release();
    const int parsed
        = avfilter_graph_parse_ptr(g->graph.get(), tempoChain(tempo).c_str(), &in, &out, nullptr);
    avfilter_inout_free(&in);
    avfilter_inout_free(&out);
    if (parsed < 0 || avfilter_graph_config(g->graph.get(), nullptr) < 0)
        return nullptr;
    return std::unique_ptr<TempoFilter>(new TempoFilter(std::move(g), channels, tempo));
}

TempoFilter::TempoFilter(std::unique_ptr<Graph> graph, int channels, double tempo)
    : g_(std::move(graph))
    , channels_(channels)
    , tempo_(tempo)
{
}

TempoFilter::~TempoFilter() = default;

bool TempoFilter::push(const float* samples, int frames, std::vector<float>& out)
{
    if (frames <= 0)
        return true;
    AVFrame* f = g_->frame.get();
    av_frame_unref(f);
    f->format = AV_SAMPLE_FMT_FLT;
    f->sample_rate = g_->sampleRate;
    av_channel_layout_default(&f->ch_layout, channels_);
    f->nb_samples = frames;
    f->pts = g_->pts;
    g_->pts += frames;
    if (av_frame_get_buffer(f, 0) < 0)
        return false;
    std::memcpy(f->data[0], samples, size_t(frames) * size_t(channels_) * sizeof(float));
    if (av_buffersrc_add_frame(g_->source, f) < 0)
        return false;
    return drain(out);
}

bool TempoFilter::flush(std::vector<float>& out)
{
    if (av_buffersrc_add_frame(g_->source, nullptr) < 0)
        return false;
    return drain(out);
}

bool TempoFilter::drain(std::vector<float>& out)
{
    AVFrame* f = g_->frame.get();
    for (;;) {
        av_frame_unref(f);
        const int rc = av_buffersink_get_frame(g_->sink, f);
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
            return true;
        if (rc < 0)
            return false;
        const auto* data = reinterpret_cast<const float*>(f->data[0]);
        out.insert(out.end(), data, data + size_t(f->nb_samples) * size_t(channels_));
    }
}
