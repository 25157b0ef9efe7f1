#include "media/HevcCompressor.h"

#include "media/Muxer.h"
#include "media/PartFile.h"
#include "media/PictureMemory.h"
#include "media/VideoDecoder.h"

#include <QThread>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <string>

namespace
{
constexpr int64_t kMinBitRate = 400000;
// A speed that keeps re-encoding a long recording in the order of its length on a laptop.
constexpr const char* kPreset = "fast";

// The picture's own rate: as the stream states it, else what the file holds beyond its
// other streams; 0 when neither is known.
int64_t pictureBitRate(AVFormatContext* input, const AVStream* picture, double duration)
{
    if (picture->codecpar->bit_rate > 0)
        return picture->codecpar->bit_rate;
    const int64_t bytes = input->pb ? avio_size(input->pb) : -1;
    if (bytes <= 0 || duration <= 0)
        return 0;
    int64_t rest = int64_t(double(bytes) * 8 / duration);
    for (unsigned i = 0; i < input->nb_streams; ++i)
        if (input->streams[i] != picture)
            rest -= std::max<int64_t>(input->streams[i]->codecpar->bit_rate, 0);
    return std::max<int64_t>(rest, 0);
}

// Writes the bytes of `source` over `file`.
bool copyInto(const std::filesystem::path& source, const std::string& file)
{
    std::ifstream in(source, std::ios::binary);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!in || !out)
        return false;
    out << in.rdbuf();
    out.flush();
    return bool(out) && !in.bad();
}

// Encodes into `file`; the caller moves it into place on success and removes it otherwise.
bool encode(VideoDecoder& decoder, const std::string& file, const AVOutputFormat* format,
    double bitsPerPixel, const std::function<void(double)>& progress, int threads,
    const std::function<bool()>& stopped)
{
    const AVStream* in = decoder.stream();
    AVFormatContext* input = decoder.input();
    if (input->duration == AV_NOPTS_VALUE || input->duration <= 0)
        return false;
    const double duration = double(input->duration) / AV_TIME_BASE;
    const AVRational rate = in->r_frame_rate.num > 0 ? in->r_frame_rate : in->avg_frame_rate;
    const HevcPlan plan = planHevc(in->codecpar->width, in->codecpar->height,
        rate.den > 0 ? float(av_q2d(rate)) : 0.0f, bitsPerPixel,
        pictureBitRate(input, in, duration));
    if (plan.width <= 0 || plan.height <= 0)
        return false;

    auto muxer = Muxer::create(file, format, nullptr);
    if (!muxer)
        return false;
    VideoEncoderSettings settings;
    settings.codec = "libx265";
    settings.width = plan.width;
    settings.height = plan.height;
    settings.timeBase = in->time_base;
    settings.frameRate = av_d2q(plan.frameRate, 100000);
    settings.bitRate = plan.bitRate;
    settings.keyInterval = plan.keyInterval;
    settings.sampleAspect = in->codecpar->sample_aspect_ratio;
    // 0 lets x265 pick its frame threads for the pool; one would encode a frame at a time.
    settings.threads = 0;
    // Without pools= x265 starts a worker on every core whatever it was given.
    settings.options = {{"preset", kPreset},
        {"x265-params",
            "log-level=error:pools=" + std::to_string(threads)
                + ":keyint=" + std::to_string(plan.keyInterval)}};
    auto video = VideoEncoder::create(*muxer, settings, nullptr);
    if (!video)
        return false;
    AVStream* vs = video->stream();
    vs->codecpar->codec_tag = MKTAG('h', 'v', 'c', '1');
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
        && avformat_query_codec(muxer->context()->oformat, input->streams[a]->codecpar->codec_id,
               FF_COMPLIANCE_NORMAL)
            == 1) {
        soundIn = input->streams[a];
        soundOut = muxer->copyStream(soundIn->codecpar, soundIn->time_base);
        if (!soundOut)
            return false;
    }
    for (unsigned i = 0; i < input->nb_streams; ++i)
        if (int(i) != in->index && input->streams[i] != soundIn)
            input->streams[i]->discard = AVDISCARD_ALL;

    if (!muxer->open())
        return false;

    ff::Frame scaled(av_frame_alloc());
    ff::Sws sws;
    const auto copySound = [&](AVPacket* p) {
        if (!soundIn || p->stream_index != soundIn->index)
            return true;
        return muxer->write(p, soundIn->time_base, soundOut);
    };
    while (AVFrame* frame = decoder.next(copySound)) {
        const int64_t pts = frame->best_effort_timestamp != AV_NOPTS_VALUE
            ? frame->best_effort_timestamp
            : frame->pts;
        if (stopped && stopped())
            return false;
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
            if (!sws || av_frame_get_buffer(scaled.get(), pictureMemory::kLineAlign) < 0
                || sws_scale(sws.get(), frame->data, frame->linesize, 0, frame->height,
                       scaled->data, scaled->linesize)
                    <= 0)
                return false;
            send = scaled.get();
        }
        send->pts = pts;
        if (!video->write(send))
            return false;
    }
    return !decoder.failed() && video->finish() && muxer->finish();
}
} // namespace

HevcPlan planHevc(
    double width, double height, float frameRate, double bitsPerPixel, int64_t sourceBitRate)
{
    HevcPlan plan;
    plan.width = int(width) / 2 * 2;
    plan.height = int(height) / 2 * 2;
    plan.frameRate = frameRate > 0 ? double(frameRate) : 30.0;
    plan.bitRate = std::max<int64_t>(
        kMinBitRate, int64_t(plan.frameRate * double(plan.width) * plan.height * bitsPerPixel));
    if (sourceBitRate > 0)
        plan.bitRate = std::min(plan.bitRate, sourceBitRate);
    plan.keyInterval = int(plan.frameRate * 2);
    return plan;
}

bool compressHevc(const std::filesystem::path& source, const std::filesystem::path& destination,
    double bitsPerPixel, const std::function<void(double)>& progress, int threads,
    const std::function<bool()>& stopped, bool* keptSource)
{
    if (keptSource)
        *keptSource = false;
    if (threads <= 0)
        threads = QThread::idealThreadCount();
    auto decoder = VideoDecoder::open(source, threads);
    if (!decoder)
        return false;
    const AVOutputFormat* format = av_guess_format(nullptr, destination.c_str(), nullptr);
    if (!format)
        format = av_guess_format("mp4", nullptr, nullptr);

    PartFile part(destination);
    if (!part.ok()
        || !encode(*decoder, part.path(), format, bitsPerPixel, progress, threads, stopped))
        return false;
    // The rate is capped at the source's, but an encoder may still overshoot on a short or
    // nearly still picture; then the source, already the smaller file, is the copy.
    std::error_code encodedError, originalError;
    const auto encoded = std::filesystem::file_size(part.path(), encodedError);
    const auto original = std::filesystem::file_size(source, originalError);
    if (!encodedError && !originalError && encoded >= original
        && av_guess_format(nullptr, source.c_str(), nullptr) == format) {
        if (!copyInto(source, part.path()))
            return false;
        if (keptSource)
            *keptSource = true;
    }
    return part.commit();
}
