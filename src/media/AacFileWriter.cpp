#include "media/AacFileWriter.h"

#include "media/FFmpegHandles.h"

#include <cstring>

namespace vx
{

struct AacFileWriter::Handles {
    ff::OutputContext output;
    ff::CodecContext codec;
    ff::Frame frame{av_frame_alloc()};
    ff::Packet packet{av_packet_alloc()};
    AVStream* stream = nullptr;
};

std::unique_ptr<AacFileWriter> AacFileWriter::create(
    const std::filesystem::path& path, int sampleRate, int bitRate, std::string* error)
{
    auto fail = [error](const std::string& why) {
        if (error)
            *error = why;
        return nullptr;
    };
    auto h = std::make_unique<Handles>();
    AVFormatContext* output = nullptr;
    // The container is chosen by the name, as ".tmp.m4a" files end in ".m4a" too.
    int rc = avformat_alloc_output_context2(&output, nullptr, "ipod", path.c_str());
    if (rc < 0 || !output)
        return fail("no MPEG-4 audio muxer: " + ff::errorText(rc));
    h->output.reset(output);

    const AVCodec* codec = avcodec_find_encoder_by_name("aac");
    if (!codec)
        return fail("no AAC encoder");
    h->codec.reset(avcodec_alloc_context3(codec));
    AVCodecContext* c = h->codec.get();
    c->sample_fmt = AV_SAMPLE_FMT_FLTP;
    c->sample_rate = sampleRate;
    c->bit_rate = bitRate;
    av_channel_layout_default(&c->ch_layout, 1);
    c->time_base = AVRational{1, sampleRate};
    if (output->oformat->flags & AVFMT_GLOBALHEADER)
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if ((rc = avcodec_open2(c, codec, nullptr)) < 0)
        return fail("AAC encoder: " + ff::errorText(rc));

    h->stream = avformat_new_stream(output, nullptr);
    if (!h->stream)
        return fail("no stream");
    h->stream->time_base = c->time_base;
    avcodec_parameters_from_context(h->stream->codecpar, c);
    if ((rc = avio_open(&output->pb, path.c_str(), AVIO_FLAG_WRITE)) < 0)
        return fail("cannot open " + path.string() + ": " + ff::errorText(rc));
    if ((rc = avformat_write_header(output, nullptr)) < 0)
        return fail("header: " + ff::errorText(rc));

    AVFrame* f = h->frame.get();
    f->format = c->sample_fmt;
    f->sample_rate = sampleRate;
    av_channel_layout_copy(&f->ch_layout, &c->ch_layout);
    f->nb_samples = c->frame_size;
    if (av_frame_get_buffer(f, 0) < 0)
        return fail("no frame");
    return std::unique_ptr<AacFileWriter>(new AacFileWriter(std::move(h)));
}

AacFileWriter::AacFileWriter(std::unique_ptr<Handles> handles)
    : m_h(std::move(handles))
{
}

AacFileWriter::~AacFileWriter() = default;

bool AacFileWriter::write(const float* samples, int64_t count)
{
    if (m_finished)
        return false;
    m_queued.insert(m_queued.end(), samples, samples + count);
    return encode(false);
}

bool AacFileWriter::finish()
{
    if (m_finished)
        return false;
    m_finished = true;
    if (!encode(true))
        return false;
    return av_write_trailer(m_h->output.get()) == 0;
}

// Sends whole encoder frames of the queued samples (with `flush`, the rest too and the end
// of the stream) and writes every packet that comes out.
bool AacFileWriter::encode(bool flush)
{
    AVCodecContext* c = m_h->codec.get();
    const size_t frameSize = size_t(c->frame_size);
    size_t used = 0;
    auto drain = [&]() {
        for (;;) {
            int rc = avcodec_receive_packet(c, m_h->packet.get());
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
                return true;
            if (rc < 0)
                return false;
            av_packet_rescale_ts(m_h->packet.get(), c->time_base, m_h->stream->time_base);
            m_h->packet->stream_index = m_h->stream->index;
            if (av_interleaved_write_frame(m_h->output.get(), m_h->packet.get()) < 0)
                return false;
        }
    };
    while (m_queued.size() - used >= frameSize || (flush && used < m_queued.size())) {
        const size_t n = std::min(frameSize, m_queued.size() - used);
        AVFrame* f = m_h->frame.get();
        if (av_frame_make_writable(f) < 0)
            return false;
        f->nb_samples = int(n);
        std::memcpy(f->data[0], m_queued.data() + used, n * sizeof(float));
        f->pts = m_pts;
        m_pts += int64_t(n);
        used += n;
        if (avcodec_send_frame(c, f) < 0 || !drain())
            return false;
    }
    m_queued.erase(m_queued.begin(), m_queued.begin() + ptrdiff_t(used));
    if (flush) {
        avcodec_send_frame(c, nullptr);
        return drain();
    }
    return true;
}

} // namespace vx
