#include "ClipFixture.h"

#include "media/FFmpegHandles.h"

extern "C" {
#include <libavutil/display.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace test
{
namespace
{
// Hands every packet the encoder has ready to the muxer, in the stream's time base.
bool writeEncoded(AVCodecContext* codec, AVFormatContext* out, AVStream* stream, AVPacket* packet)
{
    for (;;) {
        const int rc = avcodec_receive_packet(codec, packet);
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
            return true;
        if (rc < 0)
            return false;
        av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
        packet->stream_index = stream->index;
        if (av_interleaved_write_frame(out, packet) < 0)
            return false;
    }
}

void paint(AVFrame* f, int index, int w, int h)
{
    // Red (Y 81, U 90, V 240) above, blue (Y 41, U 240, V 110) below, a white bar.
    const int bar = index % h;
    for (int y = 0; y < h; ++y) {
        const bool white = std::abs(y - bar) < 2;
        const uint8_t luma = white ? 235 : (y < h / 2 ? 81 : 41);
        std::memset(f->data[0] + y * f->linesize[0], luma, size_t(w));
    }
    for (int y = 0; y < h / 2; ++y) {
        const bool top = y * 2 < h / 2;
        std::memset(f->data[1] + y * f->linesize[1], top ? 90 : 240, size_t(w / 2));
        std::memset(f->data[2] + y * f->linesize[2], top ? 240 : 110, size_t(w / 2));
    }
}
void paintIndex(AVFrame* f, int index, int w, int h)
{
    for (int y = 0; y < h; ++y) {
        uint8_t* row = f->data[0] + y * f->linesize[0];
        for (int x = 0; x < w; ++x) {
            const int bit = kIndexBits - 1 - x * kIndexBits / w;
            row[x] = (index >> bit) & 1 ? 235 : 16;
        }
    }
    for (int y = 0; y < h / 2; ++y) {
        std::memset(f->data[1] + y * f->linesize[1], 128, size_t(w / 2));
        std::memset(f->data[2] + y * f->linesize[2], 128, size_t(w / 2));
    }
}
} // namespace

bool writeClip(const std::filesystem::path& path, const ClipSpec& spec)
{
    // The encoders' statistics would bury the test output.
    av_log_set_level(AV_LOG_ERROR);
    AVFormatContext* raw = nullptr;
    if (avformat_alloc_output_context2(&raw, nullptr, "mp4", path.c_str()) < 0)
        return false;
    ff::OutputContext out(raw);

    const AVCodec* h264 = avcodec_find_encoder_by_name("libx264");
    ff::CodecContext video(avcodec_alloc_context3(h264));
    video->width = spec.width;
    video->height = spec.height;
    video->pix_fmt = AV_PIX_FMT_YUV420P;
    video->time_base = {1, spec.fps};
    video->framerate = {spec.fps, 1};
    video->gop_size = spec.keyInterval > 0 ? spec.keyInterval : spec.fps;
    video->max_b_frames = spec.bFrames;
    video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    av_opt_set(video->priv_data, "preset", "ultrafast", 0);
    if (spec.slices > 0)
        av_opt_set(
            video->priv_data, "x264-params", ("slices=" + std::to_string(spec.slices)).c_str(), 0);
    if (avcodec_open2(video.get(), h264, nullptr) < 0)
        return false;
    AVStream* vs = avformat_new_stream(raw, nullptr);
    avcodec_parameters_from_context(vs->codecpar, video.get());
    vs->time_base = video->time_base;
    if (spec.rotation != 0) {
        auto* matrix = reinterpret_cast<int32_t*>(
            av_stream_new_side_data(vs, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(int32_t)));
        // The angle FFmpeg reads back from this matrix is the negated one; players turn
        // such a picture clockwise by `rotation`.
        av_display_rotation_set(matrix, spec.rotation);
    }

    ff::CodecContext audio;
    AVStream* as = nullptr;
    if (spec.sound != Sound::none) {
        const AVCodec* aac = avcodec_find_encoder(AV_CODEC_ID_AAC);
        audio.reset(avcodec_alloc_context3(aac));
        audio->sample_rate = 48000;
        audio->sample_fmt = AV_SAMPLE_FMT_FLTP;
        audio->ch_layout = AV_CHANNEL_LAYOUT_STEREO;
        audio->bit_rate = 128000;
        audio->time_base = {1, 48000};
        audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (avcodec_open2(audio.get(), aac, nullptr) < 0)
            return false;
        as = avformat_new_stream(raw, nullptr);
        avcodec_parameters_from_context(as->codecpar, audio.get());
        as->time_base = audio->time_base;
    }

    AVDictionary* options = nullptr;
    if (spec.fragmented)
        av_dict_set(&options, "movflags", "+frag_keyframe+empty_moov+default_base_moof", 0);
    const bool opened = avio_open(&raw->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0
        && avformat_write_header(raw, &options) >= 0;
    av_dict_free(&options);
    if (!opened)
        return false;

    ff::Packet packet(av_packet_alloc());
    ff::Frame frame(av_frame_alloc());
    const int frames = int(std::lround(spec.seconds * spec.fps));
    for (int i = 0; i < frames; ++i) {
        av_frame_unref(frame.get());
        frame->format = AV_PIX_FMT_YUV420P;
        frame->width = spec.width;
        frame->height = spec.height;
        if (av_frame_get_buffer(frame.get(), 0) < 0)
            return false;
        if (spec.indexPattern)
            paintIndex(frame.get(), i, spec.width, spec.height);
        else
            paint(frame.get(), i, spec.width, spec.height);
        frame->pts = i;
        if (avcodec_send_frame(video.get(), frame.get()) < 0
            || !writeEncoded(video.get(), raw, vs, packet.get()))
            return false;
    }
    avcodec_send_frame(video.get(), nullptr);
    if (!writeEncoded(video.get(), raw, vs, packet.get()))
        return false;

    if (audio) {
        const int total = int(spec.seconds * 48000);
        const int size = audio->frame_size;
        for (int at = 0; at < total; at += size) {
            av_frame_unref(frame.get());
            frame->format = AV_SAMPLE_FMT_FLTP;
            frame->sample_rate = 48000;
            frame->nb_samples = std::min(size, total - at);
            av_channel_layout_copy(&frame->ch_layout, &audio->ch_layout);
            if (av_frame_get_buffer(frame.get(), 0) < 0)
                return false;
            for (int c = 0; c < 2; ++c) {
                auto* s = reinterpret_cast<float*>(frame->data[c]);
                for (int k = 0; k < frame->nb_samples; ++k)
                    s[k] = spec.sound == Sound::tone
                        ? 0.5f * float(std::sin(2 * M_PI * 440 * (at + k) / 48000.0))
                        : 0.0f;
            }
            frame->pts = at;
            if (avcodec_send_frame(audio.get(), frame.get()) < 0
                || !writeEncoded(audio.get(), raw, as, packet.get()))
                return false;
        }
        avcodec_send_frame(audio.get(), nullptr);
        if (!writeEncoded(audio.get(), raw, as, packet.get()))
            return false;
    }
    return av_write_trailer(raw) >= 0;
}

bool writeRampWav(const std::filesystem::path& path, double seconds)
{
    const uint32_t rate = 48000;
    const auto frames = uint32_t(std::lround(seconds * rate));
    std::vector<int16_t> samples(frames);
    for (uint32_t i = 0; i < frames; ++i)
        samples[i] = int16_t(std::lround((-0.9 + 1.8 * i / frames) * 32768));
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    const uint32_t bytes = frames * 2;
    out.write("RIFF", 4);
    u32(36 + bytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1); // PCM
    u16(1); // mono
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(bytes);
    out.write(reinterpret_cast<const char*>(samples.data()), bytes);
    return bool(out);
}

} // namespace test

namespace test
{

std::vector<double> pictureTimes(const std::filesystem::path& path)
{
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0)
        return {};
    ff::InputContext input(raw);
    if (avformat_find_stream_info(input.get(), nullptr) < 0)
        return {};
    const int video = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (video < 0)
        return {};
    const AVRational base = input->streams[video]->time_base;
    ff::Packet packet(av_packet_alloc());
    std::vector<double> times;
    while (packet && av_read_frame(input.get(), packet.get()) >= 0) {
        if (packet->stream_index == video && packet->pts != AV_NOPTS_VALUE)
            times.push_back(double(packet->pts) * av_q2d(base));
        av_packet_unref(packet.get());
    }
    std::sort(times.begin(), times.end());
    return times;
}

} // namespace test
