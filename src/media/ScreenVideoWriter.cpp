#include "media/ScreenVideoWriter.h"

#include "media/FFmpegHandles.h"
#include "media/PartFile.h"
#include "media/PictureConvert.h"

extern "C" {
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cmath>
#include <deque>

namespace vx
{
namespace
{
constexpr int64_t kMinBitRate = 6000000;
constexpr int kBitsPerPixel = 6;
constexpr int kSoundBitRate = 160000;
constexpr int kChannels = 2;
// Sound waiting for the encoder beyond this (in samples per channel) is dropped, like
// pictures: two seconds covers any pause of the encoder that the pictures survive.
constexpr size_t kMaxQueuedSound = 2 * ScreenVideoWriter::kSampleRate;
} // namespace

ScreenVideoPlan planScreenVideo(int width, int height)
{
    ScreenVideoPlan plan;
    plan.width = width / 2 * 2;
    plan.height = height / 2 * 2;
    plan.bitRate
        = std::max<int64_t>(kMinBitRate, int64_t(plan.width) * plan.height * kBitsPerPixel);
    return plan;
}

struct ScreenVideoWriter::Handles {
    explicit Handles(const std::filesystem::path& destination)
        : part(destination)
    {
    }
    PartFile part;
    ff::OutputContext out;
    ff::CodecContext video;
    AVStream* videoStream = nullptr;
    ff::CodecContext sound;
    AVStream* soundStream = nullptr;
    ff::Packet packet{av_packet_alloc()};
    // Pictures converted and waiting for the encoder, and spent ones for reuse.
    std::deque<ff::Frame> queued;
    std::vector<ff::Frame> spare;
    // Interleaved sound waiting, the picture time of its first sample, and how many
    // samples per channel the sound encoder has been given.
    std::vector<float> sound_;
    int64_t soundStart = -1;
    int64_t soundPts = 0;
    ff::Frame soundFrame;
};

std::unique_ptr<ScreenVideoWriter> ScreenVideoWriter::create(
    const std::filesystem::path& destination, int width, int height, bool sound, std::string* error)
{
    const auto fail = [error](std::string why) {
        if (error)
            *error = std::move(why);
        return nullptr;
    };
    const ScreenVideoPlan plan = planScreenVideo(width, height);
    if (plan.width <= 0 || plan.height <= 0)
        return fail("the picture is empty");
    auto h = std::make_unique<Handles>(destination);
    if (!h->part.ok())
        return fail("cannot create a file beside " + destination.string());

    AVFormatContext* raw = nullptr;
    if (avformat_alloc_output_context2(&raw, nullptr, "mp4", h->part.path().c_str()) < 0)
        return fail("no MPEG-4 writer");
    h->out.reset(raw);

    const AVCodec* x264 = avcodec_find_encoder_by_name("libx264");
    if (!x264)
        return fail("no H.264 encoder (libx264)");
    h->video.reset(avcodec_alloc_context3(x264));
    AVCodecContext* v = h->video.get();
    v->width = plan.width;
    v->height = plan.height;
    v->pix_fmt = AV_PIX_FMT_YUV420P;
    v->time_base = AVRational{1, plan.frameRate};
    v->framerate = AVRational{plan.frameRate, 1};
    v->bit_rate = plan.bitRate;
    v->gop_size = plan.keyInterval;
    v->profile = FF_PROFILE_H264_HIGH;
    v->thread_count = 0;
    if (raw->oformat->flags & AVFMT_GLOBALHEADER)
        v->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    av_opt_set(v->priv_data, "preset", "superfast", 0);
    av_opt_set(v->priv_data, "profile", "high", 0);
    // Key frames only at the fixed interval, never at a scene cut in between. No picture
    // refers to a B-frame, so a seek in the editor decodes only the key frame and the
    // P-frames before its time: a third less work, for about a tenth of a decibel.
    av_opt_set(v->priv_data, "x264-params", "scenecut=0:b-pyramid=none", 0);
    int rc = avcodec_open2(v, x264, nullptr);
    if (rc < 0)
        return fail("H.264 encoder: " + ff::errorText(rc));
    h->videoStream = avformat_new_stream(raw, nullptr);
    if (!h->videoStream || avcodec_parameters_from_context(h->videoStream->codecpar, v) < 0)
        return fail("cannot add the picture stream");
    h->videoStream->time_base = v->time_base;
    h->videoStream->avg_frame_rate = v->framerate;

    if (sound) {
        const AVCodec* aac = avcodec_find_encoder(AV_CODEC_ID_AAC);
        if (!aac)
            return fail("no AAC encoder");
        h->sound.reset(avcodec_alloc_context3(aac));
        AVCodecContext* a = h->sound.get();
        a->sample_fmt = AV_SAMPLE_FMT_FLTP;
        a->sample_rate = kSampleRate;
        av_channel_layout_default(&a->ch_layout, kChannels);
        a->bit_rate = kSoundBitRate;
        a->time_base = AVRational{1, kSampleRate};
        if (raw->oformat->flags & AVFMT_GLOBALHEADER)
            a->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        rc = avcodec_open2(a, aac, nullptr);
        if (rc < 0)
            return fail("AAC encoder: " + ff::errorText(rc));
        h->soundStream = avformat_new_stream(raw, nullptr);
        if (!h->soundStream || avcodec_parameters_from_context(h->soundStream->codecpar, a) < 0)
            return fail("cannot add the sound stream");
        h->soundStream->time_base = a->time_base;
        h->soundFrame.reset(av_frame_alloc());
        h->soundFrame->format = a->sample_fmt;
        h->soundFrame->nb_samples = a->frame_size;
        h->soundFrame->sample_rate = kSampleRate;
        av_channel_layout_copy(&h->soundFrame->ch_layout, &a->ch_layout);
        if (av_frame_get_buffer(h->soundFrame.get(), 0) < 0)
            return fail("out of memory");
    }

    rc = avio_open(&raw->pb, h->part.path().c_str(), AVIO_FLAG_WRITE);
    if (rc < 0)
        return fail("cannot write " + h->part.path() + ": " + ff::errorText(rc));
    AVDictionary* options = nullptr;
    av_dict_set(&options, "movflags", "+faststart", 0);
    rc = avformat_write_header(raw, &options);
    av_dict_free(&options);
    if (rc < 0)
        return fail("cannot start the file: " + ff::errorText(rc));
    return std::unique_ptr<ScreenVideoWriter>(new ScreenVideoWriter(std::move(h), plan));
}

ScreenVideoWriter::ScreenVideoWriter(std::unique_ptr<Handles> handles, const ScreenVideoPlan& plan)
    : m_h(std::move(handles))
    , m_plan(plan)
{
    m_thread = std::thread([this] { run(); });
}

ScreenVideoWriter::~ScreenVideoWriter()
{
    {
        std::lock_guard lock(m_mutex);
        m_closing = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

bool ScreenVideoWriter::submit(const uint8_t* bgrx, int stride, int64_t frame)
{
    ff::Frame picture;
    {
        std::lock_guard lock(m_mutex);
        if (m_closing || m_failed || frame <= m_lastFrame
            || m_h->queued.size() >= size_t(kQueueDepth)) {
            ++m_dropped;
            return false;
        }
        m_lastFrame = frame;
        if (!m_h->spare.empty()) {
            picture = std::move(m_h->spare.back());
            m_h->spare.pop_back();
        }
    }
    if (!picture) {
        picture.reset(av_frame_alloc());
        picture->format = AV_PIX_FMT_YUV420P;
        picture->width = m_plan.width;
        picture->height = m_plan.height;
        if (av_frame_get_buffer(picture.get(), 0) < 0)
            return false;
    }
    if (av_frame_make_writable(picture.get()) < 0
        || !bgrxToYuv420(bgrx, stride, m_plan.width, m_plan.height, picture.get()))
        return false;
    picture->pts = frame;
    {
        std::lock_guard lock(m_mutex);
        m_h->queued.push_back(std::move(picture));
    }
    m_wake.notify_one();
    return true;
}

void ScreenVideoWriter::submitSound(const float* samples, int count, double seconds)
{
    if (!m_h->sound || count <= 0)
        return;
    std::lock_guard lock(m_mutex);
    if (m_closing || m_failed || m_lastFrame < 0)
        return;
    if (m_h->soundStart < 0) {
        if (seconds < 0)
            return;
        m_h->soundStart = std::llround(seconds * kSampleRate);
    }
    if (m_h->sound_.size() / kChannels + size_t(count) > kMaxQueuedSound)
        return;
    m_h->sound_.insert(m_h->sound_.end(), samples, samples + size_t(count) * kChannels);
    m_wake.notify_one();
}

void ScreenVideoWriter::run()
{
    AVFormatContext* out = m_h->out.get();
    AVCodecContext* sound = m_h->sound.get();
    std::vector<float> pendingSound;
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(
            lock, [this] { return m_closing || !m_h->queued.empty() || !m_h->sound_.empty(); });
        if (m_h->queued.empty() && m_h->sound_.empty() && m_closing)
            return;
        ff::Frame picture;
        if (!m_h->queued.empty()) {
            picture = std::move(m_h->queued.front());
            m_h->queued.pop_front();
        }
        pendingSound.insert(pendingSound.end(), m_h->sound_.begin(), m_h->sound_.end());
        m_h->sound_.clear();
        const int64_t soundStart = m_h->soundStart;
        lock.unlock();

        bool ok = true;
        if (picture) {
            picture->pict_type = AV_PICTURE_TYPE_NONE;
            ok = avcodec_send_frame(m_h->video.get(), picture.get()) >= 0
                && ff::writeEncoded(m_h->video.get(), out, m_h->videoStream, m_h->packet.get());
        }
        if (sound && ok) {
            AVFrame* frame = m_h->soundFrame.get();
            const size_t block = size_t(frame->nb_samples);
            size_t used = 0;
            while (ok && pendingSound.size() - used >= block * kChannels) {
                if (av_frame_make_writable(frame) < 0) {
                    ok = false;
                    break;
                }
                auto* left = reinterpret_cast<float*>(frame->data[0]);
                auto* right = reinterpret_cast<float*>(frame->data[1]);
                for (size_t i = 0; i < block; ++i) {
                    left[i] = pendingSound[used + 2 * i];
                    right[i] = pendingSound[used + 2 * i + 1];
                }
                used += block * kChannels;
                frame->pts = soundStart + m_h->soundPts;
                m_h->soundPts += int64_t(block);
                ok = avcodec_send_frame(sound, frame) >= 0
                    && ff::writeEncoded(sound, out, m_h->soundStream, m_h->packet.get());
            }
            pendingSound.erase(pendingSound.begin(), pendingSound.begin() + long(used));
        }

        lock.lock();
        if (picture) {
            ++m_written;
            m_h->spare.push_back(std::move(picture));
        }
        if (!ok) {
            m_failed = true;
            return;
        }
    }
}

bool ScreenVideoWriter::finish(std::string* error)
{
    {
        std::lock_guard lock(m_mutex);
        m_closing = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    const auto fail = [error](std::string why) {
        if (error)
            *error = std::move(why);
        return false;
    };
    if (m_failed)
        return fail("the encoder failed");
    AVFormatContext* out = m_h->out.get();
    avcodec_send_frame(m_h->video.get(), nullptr);
    if (!ff::writeEncoded(m_h->video.get(), out, m_h->videoStream, m_h->packet.get()))
        return fail("the encoder failed");
    if (m_written == 0)
        return fail("no picture was recorded");
    if (m_h->sound) {
        avcodec_send_frame(m_h->sound.get(), nullptr);
        if (!ff::writeEncoded(m_h->sound.get(), out, m_h->soundStream, m_h->packet.get()))
            return fail("the sound encoder failed");
    }
    int rc = av_write_trailer(out);
    if (rc < 0)
        return fail("cannot finish the file: " + ff::errorText(rc));
    rc = avio_closep(&out->pb);
    if (rc < 0)
        return fail("cannot finish the file: " + ff::errorText(rc));
    if (!m_h->part.commit())
        return fail("cannot move the file into place");
    return true;
}

int64_t ScreenVideoWriter::written() const
{
    std::lock_guard lock(m_mutex);
    return m_written;
}

int64_t ScreenVideoWriter::dropped() const
{
    std::lock_guard lock(m_mutex);
    return m_dropped;
}

} // namespace vx
