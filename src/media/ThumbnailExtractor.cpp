#include "media/ThumbnailExtractor.h"

#include "media/Mp4KeyFrame.h"
#include "media/PictureMemory.h"
#include "media/VideoDecoder.h"

#include <QTransform>
#include <algorithm>
#include <cctype>
#include <cmath>

namespace
{
// The stored size scaled to fit the square, before turning (a quarter turn keeps a square).
QSize fitted(int w, int h, int maxSide)
{
    const double scale = std::min(1.0, double(maxSide) / std::max(w, h));
    return {std::max(1, int(std::lround(w * scale))), std::max(1, int(std::lround(h * scale)))};
}

// The decoded picture converted and scaled in one pass to fit the square. `sws` keeps the
// converter between calls when given. Accurate rounding keeps the converter off its fast
// same-size path, which leaves the last pixels of each line unconverted when the width is
// no multiple of eight.
QImage scaledPicture(const AVFrame* frame, int maxSide, ff::Sws* sws = nullptr)
{
    ff::Sws own;
    ff::Sws& converter = sws ? *sws : own;
    const QSize size = fitted(frame->width, frame->height, maxSide);
    return pictureMemory::convert(
        converter, frame, size, QImage::Format_RGB32, SWS_BILINEAR | SWS_ACCURATE_RND, QImage());
}

// A decoded picture as it is shown, fitted into `bounds`; the frame is let go once scaled.
QImage shownPicture(ff::Frame frame, int rotation, const QSize& bounds)
{
    QImage image = scaledPicture(frame.get(), std::max(bounds.width(), bounds.height()));
    frame.reset();
    if (image.isNull())
        return {};
    if (rotation != 0)
        image = image.transformed(QTransform().rotate(rotation));
    if (image.width() <= bounds.width() && image.height() <= bounds.height())
        return image;
    return image.scaled(bounds, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// The first key frame of an MP4 or MOV, found by the file's own boxes and decoded alone.
// The demuxer is never opened: it brings along the readers of every protocol and format
// FFmpeg has, with their network, crypto and XML libraries, tens of megabytes for one
// picture. Null when the file needs the demuxer after all (or has no such picture).
QImage keyFramePicture(const std::filesystem::path& path, const QSize& bounds)
{
    std::optional<Mp4KeyFrame> key = readMp4KeyFrame(path);
    if (!key)
        return {};
    AVCodecID id = AV_CODEC_ID_NONE;
    if (key->codec == "avc1" || key->codec == "avc3")
        id = AV_CODEC_ID_H264;
    else if (key->codec == "hvc1" || key->codec == "hev1")
        id = AV_CODEC_ID_HEVC;
    const AVCodec* codec = id == AV_CODEC_ID_NONE ? nullptr : avcodec_find_decoder(id);
    if (!codec)
        return {};
    ff::CodecContext decoder(avcodec_alloc_context3(codec));
    if (!decoder)
        return {};
    if (!key->config.empty()) {
        decoder->extradata
            = static_cast<uint8_t*>(av_mallocz(key->config.size() + AV_INPUT_BUFFER_PADDING_SIZE));
        if (!decoder->extradata)
            return {};
        std::copy(key->config.begin(), key->config.end(), decoder->extradata);
        decoder->extradata_size = int(key->config.size());
    }
    decoder->width = key->width;
    decoder->height = key->height;
    // One thread: frame threads each hold full-size pictures of their own.
    decoder->thread_count = 1;
    if (avcodec_open2(decoder.get(), codec, nullptr) < 0)
        return {};
    ff::Packet packet(av_packet_alloc());
    ff::Frame frame(av_frame_alloc());
    if (!packet || !frame || av_new_packet(packet.get(), int(key->sample.size())) < 0)
        return {};
    std::copy(key->sample.begin(), key->sample.end(), packet->data);
    packet->flags |= AV_PKT_FLAG_KEY;
    key->sample = {};
    // The end of the stream follows at once: a decoder that may reorder pictures lets the
    // key frame out instead of waiting for those after it.
    if (avcodec_send_packet(decoder.get(), packet.get()) < 0)
        return {};
    packet.reset();
    if (avcodec_receive_frame(decoder.get(), frame.get()) < 0) {
        avcodec_send_packet(decoder.get(), nullptr);
        if (avcodec_receive_frame(decoder.get(), frame.get()) < 0)
            return {};
    }
    if (frame->width <= 0 || frame->height <= 0)
        return {};
    decoder.reset();
    return shownPicture(std::move(frame), key->rotation, bounds);
}

// The file opened for reading. An MP4 or MOV by its name goes straight to the QuickTime
// reader: asking every reader FFmpeg has whether the file is theirs runs (and keeps in
// memory) the code of hundreds of them. A file its name misleads about is asked about all
// the same.
ff::InputContext openMovie(const std::filesystem::path& path)
{
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
        [](unsigned char c) { return char(std::tolower(c)); });
    AVFormatContext* opened = nullptr;
    if (extension == ".mp4" || extension == ".mov") {
        if (avformat_open_input(&opened, path.c_str(), av_find_input_format("mov"), nullptr) >= 0)
            return ff::InputContext(opened);
        opened = nullptr;
    }
    if (avformat_open_input(&opened, path.c_str(), nullptr, nullptr) < 0)
        return nullptr;
    return ff::InputContext(opened);
}
} // namespace

std::vector<QImage> extractThumbnails(const std::filesystem::path& path, double duration, int count,
    int maxSide, const std::function<bool()>& stopped)
{
    const auto called = [&stopped] { return stopped && stopped(); };
    std::vector<QImage> strip;
    if (duration <= 0 || count <= 0 || maxSide <= 0)
        return strip;
    // One thread: each picture is a seek and a short decode, which frame threads only delay
    // (they fill up before the first picture comes out), and each thread holds full-size
    // frames of its own while the strip is read.
    auto decoder = VideoDecoder::open(path, 1);
    if (!decoder)
        return strip;
    const int rotation = decoder->rotation();
    ff::Sws sws;
    const double slot = duration / count;
    for (int i = 0; i < count && !called(); ++i) {
        const double at = (i + 0.5) * slot;
        if (!decoder->seek(at))
            continue;
        AVFrame* frame = nullptr;
        // The key frame at or before the time serves when it is within half a slot;
        // otherwise decode forward to the first frame that is. Far apart key frames make
        // that a long way, so the way is cut short too.
        while ((frame = decoder->next()) && decoder->seconds(frame) < at - slot * 0.5) {
            if (called())
                return strip;
        }
        if (!frame || frame->width <= 0 || frame->height <= 0)
            continue;
        QImage image = scaledPicture(frame, maxSide, &sws);
        if (image.isNull())
            continue;
        if (rotation != 0)
            image = image.transformed(QTransform().rotate(rotation));
        strip.push_back(std::move(image));
    }
    return strip;
}

QImage firstFrame(const std::filesystem::path& path, const QSize& bounds)
{
    if (bounds.isEmpty())
        return {};
    if (QImage image = keyFramePicture(path, bounds); !image.isNull())
        return image;
    ff::InputContext input = openMovie(path);
    if (!input)
        return {};
    // A movie file's header names the codec, the picture size and the codec's settings. The
    // stream survey is left out unless the header lacks them: it decodes several full-size
    // pictures of its own with a decoder of its own, more than the one picture needed here.
    const auto described = [&] {
        const int best = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        return best >= 0 && input->streams[best]->codecpar->width > 0
            && input->streams[best]->codecpar->height > 0;
    };
    if (!described() && (avformat_find_stream_info(input.get(), nullptr) < 0 || !described()))
        return {};
    const AVCodec* codec = nullptr;
    const int index = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (index < 0 || !codec)
        return {};
    AVStream* stream = input->streams[index];
    ff::CodecContext decoder(avcodec_alloc_context3(codec));
    if (!decoder || avcodec_parameters_to_context(decoder.get(), stream->codecpar) < 0)
        return {};
    // One thread: frame threads each hold full-size pictures of their own.
    decoder->thread_count = 1;
    decoder->pkt_timebase = stream->time_base;
    if (avcodec_open2(decoder.get(), codec, nullptr) < 0)
        return {};
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        if (int(i) != index)
            input->streams[i]->discard = AVDISCARD_ALL;
    }
    ff::Packet packet(av_packet_alloc());
    ff::Frame frame(av_frame_alloc());
    if (!packet || !frame)
        return {};
    // The first picture of a movie is a key frame and the first one shown. A decoder that
    // may reorder pictures holds it back for those that follow; the end of the stream is
    // announced after it instead, so that it comes out at once and no later picture is
    // decoded beside it.
    bool received = false;
    while (!received && av_read_frame(input.get(), packet.get()) >= 0) {
        const bool picture = packet->stream_index == index;
        const bool key = packet->flags & AV_PKT_FLAG_KEY;
        const bool sent = picture && key && avcodec_send_packet(decoder.get(), packet.get()) >= 0;
        av_packet_unref(packet.get());
        if (!sent)
            continue;
        received = avcodec_receive_frame(decoder.get(), frame.get()) >= 0;
        if (!received) {
            avcodec_send_packet(decoder.get(), nullptr);
            received = avcodec_receive_frame(decoder.get(), frame.get()) >= 0;
            // A key frame that could not be decoded: the next one is tried afresh.
            if (!received)
                avcodec_flush_buffers(decoder.get());
        }
    }
    if (!received || frame->width <= 0 || frame->height <= 0)
        return {};
    // The picture holds its own buffers: the decoder's tables and the file's index go
    // before the converter is made.
    const int rotation = displayRotation(stream);
    decoder.reset();
    input.reset();
    return shownPicture(std::move(frame), rotation, bounds);
}
