#include "media/VideoDecoder.h"

extern "C" {
#include <libavutil/cpu.h>
#include <libavutil/display.h>
}

#include <algorithm>
#include <cmath>

const int32_t* displayMatrix(const AVStream* stream)
{
    size_t size = 0;
    const uint8_t* data = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    return data && size >= 9 * sizeof(int32_t) ? reinterpret_cast<const int32_t*>(data) : nullptr;
}

int displayRotation(const AVStream* stream)
{
    const int32_t* matrix = displayMatrix(stream);
    if (!matrix)
        return 0;
    const double counterClockwise = av_display_rotation_get(matrix);
    if (std::isnan(counterClockwise))
        return 0;
    // Only quarter turns are shown turned; anything else is shown as stored.
    const int quarter = int(std::lround(-counterClockwise / 90.0));
    return ((quarter % 4 + 4) % 4) * 90;
}

namespace
{

// Calls `look` with the header byte of each unit of an H.264 access unit, until it returns
// false. False when the units cannot be read or `look` stopped.
template <typename Look>
bool forEachH264Unit(const uint8_t* data, int size, int lengthSize, Look look)
{
    if (!data || size <= 0
        || (lengthSize != 0 && lengthSize != 1 && lengthSize != 2 && lengthSize != 4))
        return false;
    if (lengthSize == 0) {
        for (int i = 0; i + 3 < size; ++i) {
            if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) {
                if (!look(data[i + 3]))
                    return false;
                i += 2;
            }
        }
        return true;
    }
    int i = 0;
    while (i < size) {
        if (size - i < lengthSize)
            return false;
        uint32_t length = 0;
        for (int b = 0; b < lengthSize; ++b)
            length = (length << 8) | data[i + b];
        i += lengthSize;
        if (length == 0 || length > uint32_t(size - i))
            return false;
        if (!look(data[i]))
            return false;
        i += int(length);
    }
    return true;
}

// The header byte of a unit: nal_ref_idc in bits 5-6, the unit type in bits 0-4; types 1
// to 5 are a picture's slices, the rest parameter sets, SEI, delimiters.
bool isSlice(uint8_t header)
{
    const int type = header & 0x1f;
    return type >= 1 && type <= 5;
}

// How many slices the first picture of an H.264 stream is cut into, read from a reader of
// its own so that the decoder's starts where it would; 0 when it cannot be told.
int firstPictureSlices(const std::filesystem::path& path, int stream, int lengthSize)
{
    AVFormatContext* opened = nullptr;
    if (avformat_open_input(&opened, path.c_str(), nullptr, nullptr) < 0)
        return 0;
    const ff::InputContext input(opened);
    const ff::Packet packet(av_packet_alloc());
    // The first picture comes within the first few packets of any interleaved file.
    for (int read = 0; packet && read < 64 && av_read_frame(opened, packet.get()) >= 0; ++read) {
        if (packet->stream_index == stream)
            return h264SliceCount(packet->data, packet->size, lengthSize);
        av_packet_unref(packet.get());
    }
    return 0;
}

} // namespace

bool h264Disposable(const uint8_t* data, int size, int lengthSize)
{
    bool slices = false;
    const bool read = forEachH264Unit(data, size, lengthSize, [&slices](uint8_t header) {
        if (!isSlice(header))
            return true;
        slices = true;
        return !(header & 0x60);
    });
    return read && slices;
}

int h264SliceCount(const uint8_t* data, int size, int lengthSize)
{
    int slices = 0;
    const bool read = forEachH264Unit(data, size, lengthSize, [&slices](uint8_t header) {
        slices += isSlice(header);
        return true;
    });
    return read ? slices : 0;
}

int64_t timelineOrigin(const AVFormatContext* input, const AVStream* stream)
{
    if (stream->start_time == AV_NOPTS_VALUE)
        return 0;
    int64_t origin = stream->start_time;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVStream* other = input->streams[i];
        const AVMediaType type = other->codecpar->codec_type;
        if (other == stream || other->start_time == AV_NOPTS_VALUE
            || (type != AVMEDIA_TYPE_VIDEO && type != AVMEDIA_TYPE_AUDIO)
            || (other->disposition & AV_DISPOSITION_ATTACHED_PIC))
            continue;
        // Rounded up, a stream that starts at the same moment never moves the origin.
        origin = std::min(origin,
            av_rescale_q_rnd(other->start_time, other->time_base, stream->time_base,
                AVRounding(AV_ROUND_UP | AV_ROUND_PASS_MINMAX)));
    }
    return origin;
}

std::unique_ptr<VideoDecoder> VideoDecoder::open(
    const std::filesystem::path& path, int threads, DecodeSharing sharing)
{
    auto d = std::unique_ptr<VideoDecoder>(new VideoDecoder);
    AVFormatContext* input = nullptr;
    if (avformat_open_input(&input, path.c_str(), nullptr, nullptr) < 0)
        return nullptr;
    d->input_.reset(input);
    if (avformat_find_stream_info(input, nullptr) < 0)
        return nullptr;
    const AVCodec* codec = nullptr;
    d->stream_ = av_find_best_stream(input, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (d->stream_ < 0 || !codec)
        return nullptr;
    d->origin_ = timelineOrigin(input, d->stream());
    d->codec_.reset(avcodec_alloc_context3(codec));
    if (!d->codec_ || avcodec_parameters_to_context(d->codec_.get(), d->stream()->codecpar) < 0)
        return nullptr;
    const AVCodecParameters* parameters = d->stream()->codecpar;
    if (parameters->codec_id == AV_CODEC_ID_H264) {
        // An MP4's decoder configuration (avcC) starts with version 1 and gives the length
        // size; without one the stream carries start codes.
        const uint8_t* extra = parameters->extradata;
        if (extra && parameters->extradata_size >= 7 && extra[0] == 1)
            d->lengthSize_ = (extra[4] & 3) + 1;
        else
            d->lengthSize_ = 0;
    }
    d->codec_->thread_count = threads;
    if (sharing == DecodeSharing::slicesWhereCut && d->lengthSize_ >= 0) {
        const int slices = firstPictureSlices(path, d->stream_, d->lengthSize_);
        const int cores = av_cpu_count();
        // Decoding is about a fifth of an export's work, so slices for a quarter of the
        // cores keep up with an encoder on all of them.
        if (slices >= 2 && slices * 4 >= cores) {
            d->codec_->thread_type = FF_THREAD_SLICE;
            if (threads <= 0)
                d->codec_->thread_count = std::min(slices, cores);
        }
    }
    d->codec_->pkt_timebase = d->stream()->time_base;
    if (avcodec_open2(d->codec_.get(), codec, nullptr) < 0)
        return nullptr;
    return d;
}

AVFrame* VideoDecoder::next(const std::function<bool(AVPacket*)>& other)
{
    while (!failed_) {
        const int rc = avcodec_receive_frame(codec_.get(), frame_.get());
        if (rc == 0)
            return frame_.get();
        if (rc == AVERROR_EOF)
            return nullptr;
        if (rc != AVERROR(EAGAIN) || draining_) {
            failed_ = true;
            return nullptr;
        }
        const int read = av_read_frame(input_.get(), packet_.get());
        if (read == AVERROR_EOF) {
            draining_ = true;
            avcodec_send_packet(codec_.get(), nullptr);
            continue;
        }
        if (read < 0) {
            failed_ = true;
            return nullptr;
        }
        if (packet_->stream_index == stream_) {
            codec_->skip_frame = AVDISCARD_DEFAULT;
            bool send = true;
            if (packet_->pts != AV_NOPTS_VALUE) {
                const int64_t pts = packet_->pts - origin_;
                if (double(pts) * av_q2d(stream()->time_base) < skipBefore_) {
                    codec_->skip_frame = AVDISCARD_NONREF;
                    // Left out before the decoder, such a picture takes none of its
                    // threads' places, so more of the pictures that count decode at once.
                    send = lengthSize_ < 0
                        || !h264Disposable(packet_->data, packet_->size, lengthSize_);
                }
            }
            // A damaged packet is skipped; the decoder picks up at the next key frame.
            if (send)
                avcodec_send_packet(codec_.get(), packet_.get());
            else
                ++passedOver_;
        } else if (other && !other(packet_.get())) {
            failed_ = true;
        }
        av_packet_unref(packet_.get());
    }
    return nullptr;
}

bool VideoDecoder::seek(double seconds)
{
    const AVStream* s = stream();
    int64_t target = int64_t(seconds / av_q2d(s->time_base)) + origin_;
    // Before the first picture of a stream that starts late there is nothing to land on.
    if (s->start_time != AV_NOPTS_VALUE && origin_ != s->start_time)
        target = std::max(target, s->start_time);
    if (av_seek_frame(input_.get(), stream_, target, AVSEEK_FLAG_BACKWARD) < 0)
        return false;
    avcodec_flush_buffers(codec_.get());
    draining_ = false;
    failed_ = false;
    return true;
}

double VideoDecoder::seconds(const AVFrame* frame) const
{
    const AVStream* s = stream();
    int64_t pts = frame->best_effort_timestamp;
    if (pts == AV_NOPTS_VALUE)
        pts = frame->pts;
    if (pts == AV_NOPTS_VALUE)
        return 0;
    return double(pts - origin_) * av_q2d(s->time_base);
}

double VideoDecoder::firstTime() const
{
    const AVStream* s = stream();
    if (s->start_time == AV_NOPTS_VALUE)
        return 0;
    return double(s->start_time - origin_) * av_q2d(s->time_base);
}
