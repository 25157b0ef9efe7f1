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
        : destination(destination)
        , part(recordingPartPath(destination))
    {
    }
    std::filesystem::path destination;
    std::filesystem::path part;
    ff::OutputContext out;
    ff::CodecContext video;
    AVStream* videoStream = nullptr;
    ff::CodecContext sound;
    AVStream* soundStream = nullptr;
    ff::Packet packet{av_packet_alloc()};
    // Pictures converted and waiting for the encoder, and spent ones for reuse.
    std::deque<ff::Frame> queued;
    std::vector<ff::Frame> spare;
    // The last picture encoded, kept to be shown again until the end of the recording.
    ff::Frame last;
    // Interleaved sound waiting, the picture time of its first sample, and how many
    // samples per channel the sound encoder has been given. Sound dropped while the queue
    // was full is made up for by as much silence when there is room again, so that what
    // follows keeps its time.
    std::vector<float> sound_;
    int64_t soundStart = -1;
    int64_t soundPts = 0;
    int64_t soundGap = 0;
    // Sound taken from the queue but short of a whole encoder block (writer thread only).
    std::vector<float> pendingSound;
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
    std::error_code exists;
    if (std::filesystem::exists(h->part, exists))
        return fail("an unfinished recording is in the way: " + h->part.string());

    AVFormatContext* raw = nullptr;
    if (avformat_alloc_output_context2(&raw, nullptr, "mp4", h->part.c_str()) < 0)
        return fail("no MPEG-4 writer");
    h->out.reset(raw);
    // Each fragment reaches the file as soon as it is complete; other packets wait for
    // the sound at most half a second.
    raw->flags |= AVFMT_FLAG_FLUSH_PACKETS;
    raw->flush_packets = 1;
    raw->max_interleave_delta = 500000;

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

    rc = avio_open(&raw->pb, h->part.c_str(), AVIO_FLAG_WRITE);
    if (rc < 0)
        return fail("cannot write " + h->part.string() + ": " + ff::errorText(rc));
    // A fragment at each key frame and after at most a second, every fragment complete
    // with its own index.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "movflags", "+frag_keyframe+empty_moov+default_base_moof", 0);
    av_dict_set(&options, "frag_duration", "1000000", 0);
    rc = avformat_write_header(raw, &options);
    av_dict_free(&options);
    if (rc < 0) {
        h->out.reset();
        std::filesystem::remove(h->part, exists);
        return fail("cannot start the file: " + ff::errorText(rc));
    }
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
    const size_t queued = m_h->sound_.size() / kChannels;
    if (queued + size_t(m_h->soundGap) + size_t(count) > kMaxQueuedSound) {
        m_h->soundGap += count;
        return;
    }
    m_h->sound_.insert(m_h->sound_.end(), size_t(m_h->soundGap) * kChannels, 0.0f);
    m_h->soundGap = 0;
    m_h->sound_.insert(m_h->sound_.end(), samples, samples + size_t(count) * kChannels);
    m_wake.notify_one();
}

bool ScreenVideoWriter::encodeSound(int64_t soundStart)
{
    AVCodecContext* sound = m_h->sound.get();
    std::vector<float>& pending = m_h->pendingSound;
    AVFrame* frame = m_h->soundFrame.get();
    const size_t block = size_t(frame->nb_samples);
    size_t used = 0;
    bool ok = true;
    while (ok && pending.size() - used >= block * kChannels) {
        if (av_frame_make_writable(frame) < 0) {
            ok = false;
            break;
        }
        auto* left = reinterpret_cast<float*>(frame->data[0]);
        auto* right = reinterpret_cast<float*>(frame->data[1]);
        for (size_t i = 0; i < block; ++i) {
            left[i] = pending[used + 2 * i];
            right[i] = pending[used + 2 * i + 1];
        }
        used += block * kChannels;
        frame->pts = soundStart + m_h->soundPts;
        m_h->soundPts += int64_t(block);
        ok = avcodec_send_frame(sound, frame) >= 0
            && ff::writeEncoded(sound, m_h->out.get(), m_h->soundStream, m_h->packet.get());
    }
    pending.erase(pending.begin(), pending.begin() + long(used));
    return ok;
}

void ScreenVideoWriter::run()
{
    AVFormatContext* out = m_h->out.get();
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
        m_h->pendingSound.insert(m_h->pendingSound.end(), m_h->sound_.begin(), m_h->sound_.end());
        m_h->sound_.clear();
        const int64_t soundStart = m_h->soundStart;
        lock.unlock();

        bool ok = true;
        if (picture) {
            picture->pict_type = AV_PICTURE_TYPE_NONE;
            ok = avcodec_send_frame(m_h->video.get(), picture.get()) >= 0
                && ff::writeEncoded(m_h->video.get(), out, m_h->videoStream, m_h->packet.get());
        }
        if (m_h->sound && ok)
            ok = encodeSound(soundStart);

        lock.lock();
        if (picture) {
            ++m_written;
            if (m_h->last)
                m_h->spare.push_back(std::move(m_h->last));
            m_h->last = std::move(picture);
        }
        if (!ok) {
            m_failed = true;
            return;
        }
    }
}

bool ScreenVideoWriter::finish(std::string* error, int64_t endFrame)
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
    AVCodecContext* video = m_h->video.get();
    if (m_written == 0) {
        m_h->out.reset();
        std::error_code ignored;
        std::filesystem::remove(m_h->part, ignored);
        return fail("no picture was recorded");
    }
    // The last picture stays on screen until the recording stopped, however late it was
    // taken.
    ff::Frame& last = m_h->last;
    if (last && endFrame - 1 > last->pts) {
        last->pts = endFrame - 1;
        last->pict_type = AV_PICTURE_TYPE_NONE;
        if (avcodec_send_frame(video, last.get()) < 0)
            return fail("the encoder failed");
    }
    avcodec_send_frame(video, nullptr);
    if (!ff::writeEncoded(video, out, m_h->videoStream, m_h->packet.get()))
        return fail("the encoder failed");
    if (m_h->sound && m_h->soundStart >= 0) {
        // Sound that stopped short of the end is followed by silence, to the nearest block.
        const int64_t block = m_h->soundFrame->nb_samples;
        const int64_t waiting = int64_t(m_h->pendingSound.size() / kChannels) + m_h->soundGap;
        const int64_t end = endFrame * kSampleRate / m_plan.frameRate;
        const int64_t wanted = std::max(waiting, end - m_h->soundStart - m_h->soundPts);
        const int64_t whole = (wanted + block / 2) / block * block;
        m_h->pendingSound.insert(m_h->pendingSound.end(),
            size_t(m_h->soundGap + std::max<int64_t>(0, whole - waiting)) * kChannels, 0.0f);
        m_h->soundGap = 0;
        if (!encodeSound(m_h->soundStart))
            return fail("the sound encoder failed");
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
    // The fragments are rewritten as one movie with its index at the front; the hidden
    // file goes only once that movie is in place.
    PartFile movie(m_h->destination);
    if (!movie.ok())
        return fail("cannot create a file beside " + m_h->destination.string());
    std::string why;
    if (remuxToFastStart(m_h->part, movie.path(), &why) != Remux::done)
        return fail(why);
    if (!movie.commit())
        return fail("cannot move the file into place");
    std::error_code ignored;
    std::filesystem::remove(m_h->part, ignored);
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

namespace vx
{

namespace
{
constexpr std::string_view kPartSuffix = ".recording";
}

std::filesystem::path recordingPartPath(const std::filesystem::path& destination)
{
    return destination.parent_path()
        / ("." + destination.filename().string() + std::string(kPartSuffix));
}

std::vector<std::filesystem::path> leftOverRecordings(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.size() > kPartSuffix.size() + 1 && name.front() == '.'
            && name.ends_with(kPartSuffix) && entry.is_regular_file(error))
            found.push_back(entry.path());
    }
    std::sort(found.begin(), found.end());
    return found;
}

std::optional<std::filesystem::path> finishLeftOverRecording(
    const std::filesystem::path& part, std::string* error)
{
    const std::string name = part.filename().string();
    const std::filesystem::path wanted
        = part.parent_path() / name.substr(1, name.size() - 1 - kPartSuffix.size());
    // A movie already at the destination (the recording was filed just before the kill,
    // or a file took its name since) is kept; the recovered one goes beside it.
    std::filesystem::path destination = wanted;
    std::error_code ignored;
    for (int n = 2; std::filesystem::exists(destination, ignored); ++n)
        destination = wanted.parent_path()
            / (wanted.stem().string() + " (" + std::to_string(n) + ")"
                + wanted.extension().string());
    PartFile movie(destination);
    if (!movie.ok()) {
        if (error)
            *error = "cannot create a file beside " + destination.string();
        return std::nullopt;
    }
    const Remux result = remuxToFastStart(part, movie.path(), error);
    if (result == Remux::unreadable)
        std::filesystem::remove(part, ignored);
    if (result != Remux::done)
        return std::nullopt;
    if (!movie.commit()) {
        if (error)
            *error = "cannot move the file into place";
        return std::nullopt;
    }
    std::filesystem::remove(part, ignored);
    return destination;
}

Remux remuxToFastStart(
    const std::filesystem::path& from, const std::filesystem::path& to, std::string* error)
{
    const auto fail = [error](Remux result, std::string why) {
        if (error)
            *error = std::move(why);
        return result;
    };
    AVFormatContext* rawIn = nullptr;
    int rc = avformat_open_input(&rawIn, from.c_str(), nullptr, nullptr);
    if (rc < 0)
        return fail(Remux::unreadable, "cannot read " + from.string() + ": " + ff::errorText(rc));
    ff::InputContext in(rawIn);
    if (avformat_find_stream_info(rawIn, nullptr) < 0)
        return fail(Remux::unreadable, "cannot read the streams of " + from.string());

    AVFormatContext* rawOut = nullptr;
    if (avformat_alloc_output_context2(&rawOut, nullptr, "mp4", to.c_str()) < 0)
        return fail(Remux::unwritable, "no MPEG-4 writer");
    ff::OutputContext out(rawOut);
    // The output stream of each input stream, or -1 for one that is left out.
    std::vector<int> map(rawIn->nb_streams, -1);
    bool hasVideo = false;
    for (unsigned i = 0; i < rawIn->nb_streams; ++i) {
        const AVCodecParameters* par = rawIn->streams[i]->codecpar;
        if (par->codec_type != AVMEDIA_TYPE_VIDEO && par->codec_type != AVMEDIA_TYPE_AUDIO)
            continue;
        AVStream* stream = avformat_new_stream(rawOut, nullptr);
        if (!stream || avcodec_parameters_copy(stream->codecpar, par) < 0)
            return fail(Remux::unwritable, "out of memory");
        stream->codecpar->codec_tag = 0;
        stream->time_base = rawIn->streams[i]->time_base;
        stream->avg_frame_rate = rawIn->streams[i]->avg_frame_rate;
        hasVideo = hasVideo || par->codec_type == AVMEDIA_TYPE_VIDEO;
        map[i] = stream->index;
    }
    if (!hasVideo)
        return fail(Remux::unreadable, "no pictures in " + from.string());

    ff::Packet packet{av_packet_alloc()};
    struct Track {
        ff::Packet held{av_packet_alloc()};
        int64_t end = INT64_MIN;
    };
    std::vector<Track> tracks(rawOut->nb_streams);
    // The file is opened only once a picture has been read, so that a recording with
    // nothing in it leaves nothing behind.
    bool started = false;
    int64_t pictures = 0;
    while (av_read_frame(rawIn, packet.get()) >= 0) {
        const int index = packet->stream_index;
        if (map[size_t(index)] < 0 || (packet->flags & AV_PKT_FLAG_CORRUPT)) {
            av_packet_unref(packet.get());
            continue;
        }
        if (!started) {
            rc = avio_open(&rawOut->pb, to.c_str(), AVIO_FLAG_WRITE);
            if (rc < 0)
                return fail(
                    Remux::unwritable, "cannot write " + to.string() + ": " + ff::errorText(rc));
            AVDictionary* options = nullptr;
            av_dict_set(&options, "movflags", "+faststart", 0);
            rc = avformat_write_header(rawOut, &options);
            av_dict_free(&options);
            if (rc < 0)
                return fail(Remux::unwritable, "cannot start the file: " + ff::errorText(rc));
            started = true;
        }
        AVStream* target = rawOut->streams[map[size_t(index)]];
        if (target->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
            ++pictures;
        av_packet_rescale_ts(packet.get(), rawIn->streams[index]->time_base, target->time_base);
        packet->stream_index = target->index;
        packet->pos = -1;
        Track& track = tracks[size_t(target->index)];
        if (packet->pts != AV_NOPTS_VALUE)
            track.end = std::max(track.end, packet->pts + packet->duration);
        // Each stream's packets are written one behind, so that the last can be made to
        // last until the end of the last picture shown.
        if (track.held->data) {
            rc = av_interleaved_write_frame(rawOut, track.held.get());
            if (rc < 0)
                return fail(
                    Remux::unwritable, "cannot write " + to.string() + ": " + ff::errorText(rc));
        }
        av_packet_move_ref(track.held.get(), packet.get());
    }
    if (!started || pictures == 0)
        return fail(Remux::unreadable, "no pictures in " + from.string());
    // A stream lasts until its last packet in decoding order ends: with pictures
    // reordered, that one is stretched to the end of the last picture shown.
    for (Track& track : tracks) {
        if (!track.held->data)
            continue;
        if (track.held->dts != AV_NOPTS_VALUE && track.end != INT64_MIN)
            track.held->duration = std::max(track.held->duration, track.end - track.held->dts);
        rc = av_interleaved_write_frame(rawOut, track.held.get());
        if (rc < 0)
            return fail(
                Remux::unwritable, "cannot write " + to.string() + ": " + ff::errorText(rc));
    }
    rc = av_write_trailer(rawOut);
    if (rc >= 0)
        rc = avio_closep(&rawOut->pb);
    if (rc < 0)
        return fail(Remux::unwritable, "cannot finish " + to.string() + ": " + ff::errorText(rc));
    return Remux::done;
}

} // namespace vx
