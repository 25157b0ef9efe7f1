#include "media/VideoDecoder.h"

extern "C" {
#include <libavutil/display.h>
}

#include <cmath>

namespace vx
{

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

bool h264Disposable(const uint8_t* data, int size, int lengthSize)
{
    if (!data || size <= 0
        || (lengthSize != 0 && lengthSize != 1 && lengthSize != 2 && lengthSize != 4))
        return false;
    bool slices = false;
    // The header byte of each unit: nal_ref_idc in bits 5-6, the unit type in bits 0-4.
    const auto look = [&](uint8_t header) {
        const int type = header & 0x1f;
        if (type < 1 || type > 5)
            return true; // not a picture's slice: parameter sets, SEI, delimiters
        if (header & 0x60)
            return false;
        slices = true;
        return true;
    };
    if (lengthSize == 0) {
        for (int i = 0; i + 3 < size; ++i) {
            if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) {
                if (!look(data[i + 3]))
                    return false;
                i += 2;
            }
        }
        return slices;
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
    return slices;
}

std::unique_ptr<VideoDecoder> VideoDecoder::open(const std::filesystem::path& path, int threads)
{
    auto d = std::unique_ptr<VideoDecoder>(new VideoDecoder);
    AVFormatContext* input = nullptr;
    if (avformat_open_input(&input, path.c_str(), nullptr, nullptr) < 0)
        return nullptr;
    d->m_input.reset(input);
    if (avformat_find_stream_info(input, nullptr) < 0)
        return nullptr;
    const AVCodec* codec = nullptr;
    d->m_stream = av_find_best_stream(input, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (d->m_stream < 0 || !codec)
        return nullptr;
    d->m_codec.reset(avcodec_alloc_context3(codec));
    if (!d->m_codec || avcodec_parameters_to_context(d->m_codec.get(), d->stream()->codecpar) < 0)
        return nullptr;
    const AVCodecParameters* parameters = d->stream()->codecpar;
    if (parameters->codec_id == AV_CODEC_ID_H264) {
        // An MP4's decoder configuration (avcC) starts with version 1 and gives the length
        // size; without one the stream carries start codes.
        const uint8_t* extra = parameters->extradata;
        if (extra && parameters->extradata_size >= 7 && extra[0] == 1)
            d->m_lengthSize = (extra[4] & 3) + 1;
        else
            d->m_lengthSize = 0;
    }
    d->m_codec->thread_count = threads;
    d->m_codec->pkt_timebase = d->stream()->time_base;
    if (avcodec_open2(d->m_codec.get(), codec, nullptr) < 0)
        return nullptr;
    return d;
}

AVFrame* VideoDecoder::next(const std::function<bool(AVPacket*)>& other)
{
    while (!m_failed) {
        const int rc = avcodec_receive_frame(m_codec.get(), m_frame.get());
        if (rc == 0)
            return m_frame.get();
        if (rc == AVERROR_EOF)
            return nullptr;
        if (rc != AVERROR(EAGAIN) || m_draining) {
            m_failed = true;
            return nullptr;
        }
        const int read = av_read_frame(m_input.get(), m_packet.get());
        if (read == AVERROR_EOF) {
            m_draining = true;
            avcodec_send_packet(m_codec.get(), nullptr);
            continue;
        }
        if (read < 0) {
            m_failed = true;
            return nullptr;
        }
        if (m_packet->stream_index == m_stream) {
            m_codec->skip_frame = AVDISCARD_DEFAULT;
            bool send = true;
            if (m_packet->pts != AV_NOPTS_VALUE) {
                int64_t pts = m_packet->pts;
                if (stream()->start_time != AV_NOPTS_VALUE)
                    pts -= stream()->start_time;
                if (double(pts) * av_q2d(stream()->time_base) < m_skipBefore) {
                    m_codec->skip_frame = AVDISCARD_NONREF;
                    // Left out before the decoder, such a picture takes none of its
                    // threads' places, so more of the pictures that count decode at once.
                    send = m_lengthSize < 0
                        || !h264Disposable(m_packet->data, m_packet->size, m_lengthSize);
                }
            }
            // A damaged packet is skipped; the decoder picks up at the next key frame.
            if (send)
                avcodec_send_packet(m_codec.get(), m_packet.get());
            else
                ++m_passedOver;
        } else if (other && !other(m_packet.get())) {
            m_failed = true;
        }
        av_packet_unref(m_packet.get());
    }
    return nullptr;
}

bool VideoDecoder::seek(double seconds)
{
    const AVStream* s = stream();
    int64_t target = int64_t(seconds / av_q2d(s->time_base));
    if (s->start_time != AV_NOPTS_VALUE)
        target += s->start_time;
    if (av_seek_frame(m_input.get(), m_stream, target, AVSEEK_FLAG_BACKWARD) < 0)
        return false;
    avcodec_flush_buffers(m_codec.get());
    m_draining = false;
    m_failed = false;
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
    if (s->start_time != AV_NOPTS_VALUE)
        pts -= s->start_time;
    return double(pts) * av_q2d(s->time_base);
}

} // namespace vx
