#include "media/MovieWriter.h"

extern "C" {
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cstring>

namespace vx
{

std::unique_ptr<MovieWriter> MovieWriter::create(
    const std::filesystem::path& path, const MovieFormat& format, std::string* error)
{
    const auto fail = [error](const std::string& why) {
        if (error)
            *error = why;
        return nullptr;
    };
    auto w = std::unique_ptr<MovieWriter>(new MovieWriter);
    AVFormatContext* raw = nullptr;
    const int made = avformat_alloc_output_context2(
        &raw, nullptr, format.quickTime ? "mov" : "mp4", path.c_str());
    if (made < 0)
        return fail(ff::errorText(made));
    w->m_out.reset(raw);

    const AVCodec* x264 = avcodec_find_encoder_by_name("libx264");
    if (!x264)
        return fail("libx264 is missing");
    w->m_video.reset(avcodec_alloc_context3(x264));
    AVCodecContext* v = w->m_video.get();
    v->width = format.width;
    v->height = format.height;
    v->pix_fmt = AV_PIX_FMT_YUV420P;
    v->time_base = av_inv_q(format.frameRate);
    v->framerate = format.frameRate;
    v->gop_size = std::max(1, int(2 * av_q2d(format.frameRate)));
    v->thread_count = format.threads;
    if (raw->oformat->flags & AVFMT_GLOBALHEADER)
        v->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    av_opt_set(v->priv_data, "preset", format.preset, 0);
    av_opt_set_double(v->priv_data, "crf", format.crf, 0);
    if (const int rc = avcodec_open2(v, x264, nullptr); rc < 0)
        return fail(ff::errorText(rc));
    w->m_videoStream = avformat_new_stream(raw, nullptr);
    if (!w->m_videoStream || avcodec_parameters_from_context(w->m_videoStream->codecpar, v) < 0)
        return fail("no video stream");
    w->m_videoStream->time_base = v->time_base;

    if (format.sound) {
        const AVCodec* aac = avcodec_find_encoder(AV_CODEC_ID_AAC);
        if (!aac)
            return fail("the AAC encoder is missing");
        w->m_audio.reset(avcodec_alloc_context3(aac));
        AVCodecContext* a = w->m_audio.get();
        a->sample_rate = kSampleRate;
        a->sample_fmt = AV_SAMPLE_FMT_FLTP;
        a->ch_layout = AV_CHANNEL_LAYOUT_STEREO;
        a->bit_rate = 192000;
        a->time_base = {1, kSampleRate};
        if (raw->oformat->flags & AVFMT_GLOBALHEADER)
            a->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (const int rc = avcodec_open2(a, aac, nullptr); rc < 0)
            return fail(ff::errorText(rc));
        w->m_audioStream = avformat_new_stream(raw, nullptr);
        if (!w->m_audioStream || avcodec_parameters_from_context(w->m_audioStream->codecpar, a) < 0)
            return fail("no sound stream");
        w->m_audioStream->time_base = a->time_base;
    }

    if (const int rc = avio_open(&raw->pb, path.c_str(), AVIO_FLAG_WRITE); rc < 0)
        return fail(ff::errorText(rc));
    AVDictionary* options = nullptr;
    av_dict_set(&options, "movflags", "+faststart", 0);
    const int header = avformat_write_header(raw, &options);
    av_dict_free(&options);
    if (header < 0)
        return fail(ff::errorText(header));
    return w;
}

MovieWriter::~MovieWriter() = default;

bool MovieWriter::check(int rc)
{
    if (rc >= 0)
        return true;
    m_error = ff::errorText(rc);
    return false;
}

// Hands the encoder's packets to the file; a write error (a full disk) is the file's.
bool MovieWriter::drain(AVCodecContext* codec, AVStream* stream)
{
    if (ff::writeEncoded(codec, m_out.get(), stream, m_packet.get()))
        return true;
    const AVIOContext* pb = m_out->pb;
    return check(pb && pb->error < 0 ? pb->error : AVERROR(EIO));
}

bool MovieWriter::writePicture(AVFrame* picture)
{
    picture->pts = m_pictures++;
    picture->pict_type = AV_PICTURE_TYPE_NONE;
    return check(avcodec_send_frame(m_video.get(), picture)) && drain(m_video.get(), m_videoStream);
}

bool MovieWriter::writeSound(const float* samples, int64_t frames)
{
    if (!m_audio)
        return true;
    m_queued.insert(m_queued.end(), samples, samples + frames * kChannels);
    return encodeSound(false);
}

// Feeds the encoder whole frames; on a flush the short rest goes too.
bool MovieWriter::encodeSound(bool flush)
{
    AVCodecContext* a = m_audio.get();
    const size_t size = size_t(a->frame_size) * kChannels;
    size_t at = 0;
    while (m_queued.size() - at >= size || (flush && m_queued.size() > at)) {
        const int n = int(std::min(size, m_queued.size() - at) / kChannels);
        AVFrame* f = m_soundFrame.get();
        av_frame_unref(f);
        f->format = AV_SAMPLE_FMT_FLTP;
        f->sample_rate = kSampleRate;
        f->nb_samples = n;
        av_channel_layout_copy(&f->ch_layout, &a->ch_layout);
        if (av_frame_get_buffer(f, 0) < 0)
            return false;
        auto* left = reinterpret_cast<float*>(f->data[0]);
        auto* right = reinterpret_cast<float*>(f->data[1]);
        for (int i = 0; i < n; ++i) {
            left[i] = m_queued[at + size_t(i) * 2];
            right[i] = m_queued[at + size_t(i) * 2 + 1];
        }
        at += size_t(n) * kChannels;
        f->pts = m_samples;
        m_samples += n;
        if (!check(avcodec_send_frame(a, f)) || !drain(a, m_audioStream))
            return false;
    }
    m_queued.erase(m_queued.begin(), m_queued.begin() + ptrdiff_t(at));
    return true;
}

bool MovieWriter::finish()
{
    if (m_finished)
        return false;
    m_finished = true;
    avcodec_send_frame(m_video.get(), nullptr);
    if (!drain(m_video.get(), m_videoStream))
        return false;
    if (m_audio) {
        if (!encodeSound(true))
            return false;
        avcodec_send_frame(m_audio.get(), nullptr);
        if (!drain(m_audio.get(), m_audioStream))
            return false;
    }
    AVFormatContext* out = m_out.get();
    return check(av_write_trailer(out)) && check(avio_closep(&out->pb));
}

} // namespace vx
