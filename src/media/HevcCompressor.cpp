#include "media/HevcCompressor.h"

#include "media/PartFile.h"
#include "media/VideoDecoder.h"

extern "C" {
#include <libavutil/opt.h>
}

#include <QThread>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace vx
{
namespace
{
constexpr int64_t kMinBitRate = 400000;
// A speed that keeps re-encoding a long recording in the order of its length on a laptop.
constexpr const char* kPreset = "fast";

// Encodes into `file`; the caller moves it into place on success and removes it otherwise.
bool encode(VideoDecoder& decoder, const std::string& file, const AVOutputFormat* format,
    double bitsPerPixel, const std::function<void(double)>& progress, int threads)
{
    const AVStream* in = decoder.stream();
    AVFormatContext* input = decoder.input();
    if (input->duration == AV_NOPTS_VALUE || input->duration <= 0)
        return false;
    const double duration = double(input->duration) / AV_TIME_BASE;
    const AVRational rate = in->r_frame_rate.num > 0 ? in->r_frame_rate : in->avg_frame_rate;
    const HevcPlan plan = planHevc(in->codecpar->width, in->codecpar->height,
        rate.den > 0 ? float(av_q2d(rate)) : 0.0f, bitsPerPixel);
    if (plan.width <= 0 || plan.height <= 0)
        return false;

    AVFormatContext* raw = nullptr;
    if (avformat_alloc_output_context2(&raw, format, nullptr, file.c_str()) < 0)
        return false;
    ff::OutputContext out(raw);

    const AVCodec* x265 = avcodec_find_encoder_by_name("libx265");
    if (!x265)
        return false;
    ff::CodecContext enc(avcodec_alloc_context3(x265));
    enc->width = plan.width;
    enc->height = plan.height;
    enc->pix_fmt = AV_PIX_FMT_YUV420P;
    enc->time_base = in->time_base;
    enc->framerate = av_d2q(plan.frameRate, 100000);
    enc->bit_rate = plan.bitRate;
    enc->gop_size = plan.keyInterval;
    enc->sample_aspect_ratio = in->codecpar->sample_aspect_ratio;
    // 0 lets x265 pick its frame threads for the pool; the context's default of 1 would
    // encode one frame at a time.
    enc->thread_count = 0;
    if (raw->oformat->flags & AVFMT_GLOBALHEADER)
        enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    av_opt_set(enc->priv_data, "preset", kPreset, 0);
    // Without pools= x265 starts a worker on every core whatever it was given.
    const std::string params = "log-level=error:pools=" + std::to_string(threads)
        + ":keyint=" + std::to_string(plan.keyInterval);
    av_opt_set(enc->priv_data, "x265-params", params.c_str(), 0);
    if (avcodec_open2(enc.get(), x265, nullptr) < 0)
        return false;

    AVStream* vs = avformat_new_stream(raw, nullptr);
    if (!vs || avcodec_parameters_from_context(vs->codecpar, enc.get()) < 0)
        return false;
    vs->codecpar->codec_tag = MKTAG('h', 'v', 'c', '1');
    vs->time_base = enc->time_base;
    if (const int32_t* matrix = displayMatrix(in)) {
        uint8_t* copy = av_stream_new_side_data(vs, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(int32_t));
        if (!copy)
            return false;
        std::memcpy(copy, matrix, 9 * sizeof(int32_t));
    }

    // The sound is passed through untouched, when the container can hold it.
    const AVStream* soundIn = nullptr;
    AVStream* soundOut = nullptr;
    const int a = av_find_best_stream(input, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (a >= 0
        && avformat_query_codec(
               raw->oformat, input->streams[a]->codecpar->codec_id, FF_COMPLIANCE_NORMAL)
            == 1) {
        soundIn = input->streams[a];
        soundOut = avformat_new_stream(raw, nullptr);
        if (!soundOut || avcodec_parameters_copy(soundOut->codecpar, soundIn->codecpar) < 0)
            return false;
        soundOut->codecpar->codec_tag = 0;
        soundOut->time_base = soundIn->time_base;
    }
    for (unsigned i = 0; i < input->nb_streams; ++i)
        if (int(i) != in->index && input->streams[i] != soundIn)
            input->streams[i]->discard = AVDISCARD_ALL;

    if (avio_open(&raw->pb, file.c_str(), AVIO_FLAG_WRITE) < 0
        || avformat_write_header(raw, nullptr) < 0)
        return false;

    ff::Packet packet(av_packet_alloc());
    ff::Frame scaled(av_frame_alloc());
    ff::Sws sws;
    const auto copySound = [&](AVPacket* p) {
        if (!soundIn || p->stream_index != soundIn->index)
            return true;
        av_packet_rescale_ts(p, soundIn->time_base, soundOut->time_base);
        p->stream_index = soundOut->index;
        p->pos = -1;
        return av_interleaved_write_frame(raw, p) >= 0;
    };
    while (AVFrame* frame = decoder.next(copySound)) {
        const int64_t pts = frame->best_effort_timestamp != AV_NOPTS_VALUE
            ? frame->best_effort_timestamp
            : frame->pts;
        if (progress)
            progress(std::clamp(decoder.seconds(frame) / duration, 0.0, 1.0));
        AVFrame* send = frame;
        if (frame->format != AV_PIX_FMT_YUV420P || frame->width != plan.width
            || frame->height != plan.height) {
            sws.reset(sws_getCachedContext(sws.release(), frame->width, frame->height,
                AVPixelFormat(frame->format), plan.width, plan.height, AV_PIX_FMT_YUV420P,
                SWS_BICUBIC, nullptr, nullptr, nullptr));
            av_frame_unref(scaled.get());
            scaled->format = AV_PIX_FMT_YUV420P;
            scaled->width = plan.width;
            scaled->height = plan.height;
            if (!sws || av_frame_get_buffer(scaled.get(), 0) < 0
                || sws_scale(sws.get(), frame->data, frame->linesize, 0, frame->height,
                       scaled->data, scaled->linesize)
                    <= 0)
                return false;
            send = scaled.get();
        }
        send->pts = pts;
        send->pict_type = AV_PICTURE_TYPE_NONE;
        if (avcodec_send_frame(enc.get(), send) < 0
            || !ff::writeEncoded(enc.get(), raw, vs, packet.get()))
            return false;
    }
    if (decoder.failed())
        return false;
    avcodec_send_frame(enc.get(), nullptr);
    if (!ff::writeEncoded(enc.get(), raw, vs, packet.get()))
        return false;
    return av_write_trailer(raw) >= 0 && avio_closep(&raw->pb) >= 0;
}
} // namespace

HevcPlan planHevc(double width, double height, float frameRate, double bitsPerPixel)
{
    HevcPlan plan;
    plan.width = int(width) / 2 * 2;
    plan.height = int(height) / 2 * 2;
    plan.frameRate = frameRate > 0 ? double(frameRate) : 30.0;
    plan.bitRate = std::max<int64_t>(
        kMinBitRate, int64_t(plan.frameRate * double(plan.width) * plan.height * bitsPerPixel));
    plan.keyInterval = int(plan.frameRate * 2);
    return plan;
}

bool compressHevc(const std::filesystem::path& source, const std::filesystem::path& destination,
    double bitsPerPixel, const std::function<void(double)>& progress, int threads)
{
    if (threads <= 0)
        threads = QThread::idealThreadCount();
    auto decoder = VideoDecoder::open(source, threads);
    if (!decoder)
        return false;
    const AVOutputFormat* format = av_guess_format(nullptr, destination.c_str(), nullptr);
    if (!format)
        format = av_guess_format("mp4", nullptr, nullptr);

    PartFile part(destination);
    return part.ok() && encode(*decoder, part.path(), format, bitsPerPixel, progress, threads)
        && part.commit();
}

} // namespace vx
