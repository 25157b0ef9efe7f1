#include "media/HevcCompressor.h"

#include "media/Muxer.h"
#include "media/PartFile.h"
#include "media/PictureMemory.h"
#include "media/ScreenVideoWriter.h"
#include "media/VideoDecoder.h"
#include "media/VideoProbe.h"

#include <QScopeGuard>
#include <QThread>
#include <algorithm>
#include <cerrno>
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

// The rate of the picture of the movie at `path`; 0 when it cannot be told.
int64_t filePictureBitRate(const std::filesystem::path& path)
{
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0)
        return 0;
    ff::InputContext input(raw);
    if (avformat_find_stream_info(raw, nullptr) < 0 || raw->duration <= 0)
        return 0;
    const int v = av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (v < 0)
        return 0;
    return pictureBitRate(raw, raw->streams[v], double(raw->duration) / AV_TIME_BASE);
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
// `largestBitRate`, when above 0, bounds the picture's rate beside its source's own.
bool encode(VideoDecoder& decoder, const std::string& file, const AVOutputFormat* format,
    double bitsPerPixel, const std::function<void(double)>& progress, int threads,
    const std::function<bool()>& stopped, int64_t largestBitRate, FileFailure& why)
{
    const AVStream* in = decoder.stream();
    AVFormatContext* input = decoder.input();
    if (input->duration == AV_NOPTS_VALUE || input->duration <= 0)
        return false;
    const double duration = double(input->duration) / AV_TIME_BASE;
    const AVRational rate = in->r_frame_rate.num > 0 ? in->r_frame_rate : in->avg_frame_rate;
    int64_t sourceBitRate = pictureBitRate(input, in, duration);
    if (largestBitRate > 0)
        sourceBitRate
            = sourceBitRate > 0 ? std::min(sourceBitRate, largestBitRate) : largestBitRate;
    const HevcPlan plan = planHevc(in->codecpar->width, in->codecpar->height,
        rate.den > 0 ? float(av_q2d(rate)) : 0.0f, bitsPerPixel, sourceBitRate);
    if (plan.width <= 0 || plan.height <= 0)
        return false;

    auto muxer = Muxer::create(file, format, nullptr);
    if (!muxer)
        return false;
    const auto tell = qScopeGuard([&] { why.osError = muxer->fileFailure().osError; });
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
    // The last picture lasts as long as it does in the source.
    const int64_t end = in->duration > 0
        ? (in->start_time != AV_NOPTS_VALUE ? in->start_time : 0) + in->duration
        : AV_NOPTS_VALUE;
    return !decoder.failed() && video->finish(end) && muxer->finish();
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
    const std::function<bool()>& stopped, bool* keptSource, const HevcOriginal* original,
    FileFailure* why)
{
    FileFailure failure;
    const auto tell = qScopeGuard([&] {
        if (why)
            *why = failure;
    });
    // The work ends at a stop only once it has seen it: a failure before that is its own.
    const auto seen = [&stopped, &failure] {
        return failure.stopped = failure.stopped || (stopped && stopped());
    };
    // A file operation that failed: its error number.
    const auto refused = [&failure] {
        failure.osError = errno;
        return false;
    };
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
    if (!part.ok())
        return refused();
    const int64_t originalBitRate = original ? filePictureBitRate(original->file) : 0;
    if (!encode(*decoder, part.path(), format, bitsPerPixel, progress, threads, seen,
            originalBitRate, failure))
        return false;
    decoder.reset();
    // The rate is capped at the source's, but an encoder may still overshoot on a short or
    // nearly still picture; then a movie already at hand, no larger, is the copy.
    std::error_code encodedError, measureError, sourceError;
    const auto encoded = std::filesystem::file_size(part.path(), encodedError);
    const auto measure
        = std::filesystem::file_size(original ? original->file : source, measureError);
    const auto sourceBytes = std::filesystem::file_size(source, sourceError);
    if (encodedError || measureError || encoded < measure)
        return part.commit() || refused();
    const bool whole = original && original->unchanged;
    if (!whole && (sourceError || sourceBytes > encoded))
        return part.commit() || refused();
    const std::filesystem::path& kept = whole ? original->file : source;
    const auto keptInfo = whole && !original->sound ? probeVideo(kept) : std::nullopt;
    const bool allStreams = !keptInfo || !keptInfo->hasAudio;
    // The same container with every stream: the file itself; else its streams, copied.
    if (allStreams && av_guess_format(nullptr, kept.c_str(), nullptr) == format) {
        if (!copyInto(kept, part.path()))
            return refused();
    } else if (remuxToFastStart(kept, part.path(), nullptr, format, allStreams, &failure)
        != Remux::done) {
        return false;
    }
    if (keptSource)
        *keptSource = true;
    return part.commit() || refused();
}
