#include "media/GifExporter.h"

#include "media/Muxer.h"
#include "media/PartFile.h"
#include "media/VideoDecoder.h"

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
}

#include <QScopeGuard>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <string>

namespace
{
std::string turning(int rotation)
{
    switch (rotation) {
    case 90:
        return "transpose=clock,";
    case 180:
        return "hflip,vflip,";
    case 270:
        return "transpose=cclock,";
    default:
        return "";
    }
}

struct Graph {
    ff::FilterGraph graph{avfilter_graph_alloc()};
    AVFilterContext* source = nullptr;
    // The palette's way in, in the second pass only.
    AVFilterContext* palette = nullptr;
    AVFilterContext* sink = nullptr;
};

bool addSource(Graph& g, AVFilterContext** filter, const char* name, int width, int height,
    int format, AVRational timeBase, AVRational aspect)
{
    const std::string args = "video_size=" + std::to_string(width) + "x" + std::to_string(height)
        + ":pix_fmt=" + std::to_string(format) + ":time_base=" + std::to_string(timeBase.num) + "/"
        + std::to_string(timeBase.den) + ":pixel_aspect=" + std::to_string(aspect.num) + "/"
        + std::to_string(aspect.den);
    return avfilter_graph_create_filter(
               filter, avfilter_get_by_name("buffer"), name, args.c_str(), nullptr, g.graph.get())
        >= 0;
}

// The pictures the GIF is made of: source → turn → fps → first `frames` frames → scale.
// The first pass ends in a palette made from all of them; the second maps each picture to
// that palette as it comes, so neither pass holds more than a few frames however long the
// clip. `palette` is null in the first pass, the palette picture in the second.
bool buildGraph(Graph& g, const VideoDecoder& decoder, double fps, int frames, int maxSide,
    const AVFrame* palette)
{
    if (!g.graph)
        return false;
    const AVCodecContext* codec = decoder.codec();
    const AVRational sar
        = codec->sample_aspect_ratio.num > 0 ? codec->sample_aspect_ratio : AVRational{1, 1};
    if (!addSource(g, &g.source, "in", codec->width, codec->height, codec->pix_fmt,
            decoder.stream()->time_base, sar)
        || (palette
            && !addSource(g, &g.palette, "palette", palette->width, palette->height,
                palette->format, {1, 1}, {1, 1}))
        || avfilter_graph_create_filter(
               &g.sink, avfilter_get_by_name("buffersink"), "out", nullptr, nullptr, g.graph.get())
            < 0)
        return false;

    const int rotation = decoder.rotation();
    const bool turned = rotation == 90 || rotation == 270;
    const int w = turned ? codec->height : codec->width;
    const int h = turned ? codec->width : codec->height;
    const double scale = std::min(1.0, double(maxSide) / std::max(w, h));
    const int outW = std::max(1, int(std::lround(w * scale)));
    const int outH = std::max(1, int(std::lround(h * scale)));
    const AVRational rate = av_d2q(fps, 100000);
    const std::string pictures = "[in]" + turning(rotation) + "fps=" + std::to_string(rate.num)
        + "/" + std::to_string(rate.den) + ":start_time=0,trim=end_frame=" + std::to_string(frames)
        + ",scale=" + std::to_string(outW) + ":" + std::to_string(outH) + ":flags=lanczos";
    const std::string chain = palette ? pictures + "[pictures];[pictures][palette]paletteuse[out]"
                                      : pictures + ",palettegen=stats_mode=full[out]";

    ff::InOut outputs(avfilter_inout_alloc());
    ff::InOut inputs(avfilter_inout_alloc());
    if (!outputs || !inputs)
        return false;
    outputs->name = av_strdup("in");
    outputs->filter_ctx = g.source;
    if (palette) {
        outputs->next = avfilter_inout_alloc();
        if (!outputs->next)
            return false;
        outputs->next->name = av_strdup("palette");
        outputs->next->filter_ctx = g.palette;
    }
    inputs->name = av_strdup("out");
    inputs->filter_ctx = g.sink;
    AVFilterInOut* in = inputs.release();
    AVFilterInOut* out = outputs.release();
    const int rc = avfilter_graph_parse_ptr(g.graph.get(), chain.c_str(), &in, &out, nullptr);
    avfilter_inout_free(&in);
    avfilter_inout_free(&out);
    return rc >= 0 && avfilter_graph_config(g.graph.get(), nullptr) >= 0;
}

// How long the decoded picture is shown, in the stream's time base: its own duration, or
// one picture at the stream's rate; 0 when neither is known.
int64_t shownFor(const AVFrame* frame, const AVStream* stream)
{
#if LIBAVUTIL_VERSION_INT >= AV_VERSION_INT(57, 30, 100)
    const int64_t own = frame->duration;
#else
    const int64_t own = frame->pkt_duration;
#endif
    if (own > 0)
        return own;
    const AVRational rate = stream->avg_frame_rate;
    return rate.num > 0 && rate.den > 0 ? av_rescale_q(1, av_inv_q(rate), stream->time_base) : 0;
}

// Feeds every picture of the clip, timed from the start of the file so the first GIF frame
// is time 0 (a picture stream that starts late shows its first picture from there), into
// the graph, then ends it where the last picture ends: its time plus its own duration. A
// GIF has no sound, so a sound that runs on after the pictures adds nothing to it. The end
// is never before the first GIF frame's: the rate filter turns out a picture only for a
// time before the end it is told, so a clip of a single picture shorter than a GIF frame
// would otherwise give none. `ready` takes what the graph gives out after each picture and
// at the end. `fed` gets the time of each picture fed.
bool feed(VideoDecoder& decoder, const Graph& g, double fps, const std::function<bool()>& ready,
    const std::function<void(double)>& fed)
{
    const int64_t start = decoder.origin();
    const AVStream* stream = decoder.stream();
    int64_t pictureEnd = AV_NOPTS_VALUE;
    while (AVFrame* frame = decoder.next()) {
        const int64_t pts = frame->best_effort_timestamp != AV_NOPTS_VALUE
            ? frame->best_effort_timestamp
            : frame->pts;
        frame->pts = pts == AV_NOPTS_VALUE ? AV_NOPTS_VALUE : pts - start;
        if (frame->pts != AV_NOPTS_VALUE)
            pictureEnd = std::max(pictureEnd, frame->pts + shownFor(frame, stream));
        if (fed)
            fed(decoder.seconds(frame));
        if (av_buffersrc_add_frame_flags(g.source, frame, AV_BUFFERSRC_FLAG_KEEP_REF) < 0
            || !ready())
            return false;
    }
    const int64_t firstFrameEnd = av_rescale_q_rnd(
        std::llround(AV_TIME_BASE / fps), AV_TIME_BASE_Q, stream->time_base, AV_ROUND_UP);
    const int64_t endPts = std::max(pictureEnd, firstFrameEnd);
    return !decoder.failed() && av_buffersrc_close(g.source, endPts, 0) >= 0 && ready();
}

// How long the clip's pictures last, for telling how far the work is: the picture
// stream's own length where the file gives it, else the whole file's.
double pictureSeconds(const VideoDecoder& decoder)
{
    const AVStream* stream = decoder.stream();
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0) {
        const int64_t begin
            = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : decoder.origin();
        return double(begin - decoder.origin() + stream->duration) * av_q2d(stream->time_base);
    }
    return double(decoder.input()->duration) / AV_TIME_BASE;
}

// The first pass: one palette for the whole clip, made from the statistics of every
// picture as it goes by.
ff::Frame makePalette(const std::filesystem::path& source, double fps, int frames, int maxSide,
    double duration, const std::function<void(double)>& progress,
    const std::function<bool()>& stopped)
{
    auto decoder = VideoDecoder::open(source);
    Graph g;
    if (!decoder || !buildGraph(g, *decoder, fps, frames, maxSide, nullptr))
        return nullptr;
    ff::Frame palette(av_frame_alloc());
    bool made = false;
    const auto ready = [&] {
        const int rc = av_buffersink_get_frame(g.sink, palette.get());
        made = made || rc >= 0;
        if (stopped && stopped())
            return false;
        return rc >= 0 || rc == AVERROR(EAGAIN) || rc == AVERROR_EOF;
    };
    const auto fed = [&](double t) {
        if (progress)
            progress(std::clamp(t / duration, 0.0, 1.0));
    };
    if (!feed(*decoder, g, fps, ready, fed) || !made)
        return nullptr;
    return palette;
}

bool write(const std::filesystem::path& source, const std::string& file, double fps, int maxSide,
    const std::function<void(double)>& progress, const std::function<bool()>& stopped,
    FileFailure& why)
{
    auto decoder = VideoDecoder::open(source);
    if (!decoder)
        return false;
    AVFormatContext* input = decoder->input();
    if (input->duration == AV_NOPTS_VALUE || input->duration <= 0)
        return false;
    const double duration = double(input->duration) / AV_TIME_BASE;
    // No more frames than the whole file could hold; the pictures' own length, which the
    // sound may outlast, tells how far the work is.
    const int frames = std::max(1, int(duration * fps));
    const double shown = std::min(duration, pictureSeconds(*decoder));
    const int expected = std::clamp(int(std::lround(shown * fps)), 1, frames);
    // Each pass is half of the work.
    const auto half = [&progress](double base) {
        return [&progress, base](double f) {
            if (progress)
                progress(base + 0.5 * f);
        };
    };

    const ff::Frame palette = makePalette(source, fps, frames, maxSide, shown, half(0), stopped);
    Graph g;
    if (!palette || !buildGraph(g, *decoder, fps, frames, maxSide, palette.get())
        || av_buffersrc_add_frame_flags(g.palette, palette.get(), AV_BUFFERSRC_FLAG_KEEP_REF) < 0
        || av_buffersrc_add_frame_flags(g.palette, nullptr, 0) < 0)
        return false;

    auto muxer = Muxer::create(file, "gif", nullptr);
    if (!muxer)
        return false;
    const auto tell = qScopeGuard([&] { why.osError = muxer->fileFailure().osError; });
    VideoEncoderSettings settings;
    settings.codec = "gif";
    settings.width = av_buffersink_get_w(g.sink);
    settings.height = av_buffersink_get_h(g.sink);
    settings.pixelFormat = AVPixelFormat(av_buffersink_get_format(g.sink));
    settings.timeBase = av_buffersink_get_time_base(g.sink);
    settings.threads = 1;
    auto video = VideoEncoder::create(*muxer, settings, nullptr);
    if (!video || !muxer->open({{"loop", "0"}}))
        return false;

    ff::Frame filtered(av_frame_alloc());
    int written = 0;
    const auto second = half(0.5);
    const auto encodeReady = [&]() {
        if (stopped && stopped())
            return false;
        for (;;) {
            const int rc = av_buffersink_get_frame(g.sink, filtered.get());
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
                return true;
            if (rc < 0)
                return false;
            const bool sent = video->write(filtered.get());
            av_frame_unref(filtered.get());
            if (!sent)
                return false;
            ++written;
            second(std::min(1.0, double(written) / expected));
        }
    };
    if (!feed(*decoder, g, fps, encodeReady, {}))
        return false;
    return written > 0 && video->finish() && muxer->finish();
}
} // namespace

bool exportGif(const std::filesystem::path& source, const std::filesystem::path& destination,
    double fps, int maxSide, const std::function<void(double)>& progress,
    const std::function<bool()>& stopped, FileFailure* why)
{
    FileFailure failure;
    const auto tell = qScopeGuard([&] {
        if (why)
            *why = failure;
    });
    if (fps <= 0 || maxSide <= 0)
        return false;
    // The work ends at a stop only once it has seen it: a failure before that is its own.
    const auto seen = [&stopped, &failure] {
        return failure.stopped = failure.stopped || (stopped && stopped());
    };
    PartFile part(destination);
    if (!part.ok()) {
        failure.osError = errno;
        return false;
    }
    if (!write(source, part.path(), fps, maxSide, progress, seen, failure))
        return false;
    if (!part.commit()) {
        failure.osError = errno;
        return false;
    }
    return true;
}
