#include "media/Muxer.h"

#include "media/FFmpegLog.h"

extern "C" {
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace
{
template <typename Made> Made failed(std::string* error, std::string why)
{
    if (error)
        *error = std::move(why);
    return nullptr;
}
} // namespace

std::unique_ptr<Muxer> Muxer::create(
    const std::filesystem::path& path, const char* format, std::string* error)
{
    // Its encoders' statistics and warnings would fill the terminal.
    FFmpegLog::routeToProgramLog();
    AVFormatContext* raw = nullptr;
    const int rc = avformat_alloc_output_context2(&raw, nullptr, format, path.c_str());
    if (rc < 0 || !raw)
        return failed<std::unique_ptr<Muxer>>(error,
            std::string("no ") + (format ? format : "matching") + " writer: " + ff::errorText(rc));
    auto muxer = std::unique_ptr<Muxer>(new Muxer);
    muxer->out_.reset(raw);
    muxer->path_ = path.string();
    return muxer;
}

std::unique_ptr<Muxer> Muxer::create(
    const std::filesystem::path& path, const AVOutputFormat* format, std::string* error)
{
    // Its encoders' statistics and warnings would fill the terminal.
    FFmpegLog::routeToProgramLog();
    AVFormatContext* raw = nullptr;
    const int rc = avformat_alloc_output_context2(&raw, format, nullptr, path.c_str());
    if (rc < 0 || !raw)
        return failed<std::unique_ptr<Muxer>>(error, "no writer: " + ff::errorText(rc));
    auto muxer = std::unique_ptr<Muxer>(new Muxer);
    muxer->out_.reset(raw);
    muxer->path_ = path.string();
    return muxer;
}

bool Muxer::wantsGlobalHeader() const
{
    return out_->oformat->flags & AVFMT_GLOBALHEADER;
}

AVStream* Muxer::addStream(const AVCodecContext* encoder)
{
    AVStream* stream = avformat_new_stream(out_.get(), nullptr);
    if (!stream || avcodec_parameters_from_context(stream->codecpar, encoder) < 0) {
        fail("cannot add a stream");
        return nullptr;
    }
    stream->time_base = encoder->time_base;
    return stream;
}

AVStream* Muxer::copyStream(const AVCodecParameters* parameters, AVRational timeBase)
{
    AVStream* stream = avformat_new_stream(out_.get(), nullptr);
    if (!stream || avcodec_parameters_copy(stream->codecpar, parameters) < 0) {
        fail("cannot add a stream");
        return nullptr;
    }
    // The other file's tag may mean nothing in this container.
    stream->codecpar->codec_tag = 0;
    stream->time_base = timeBase;
    return stream;
}

AVStream* Muxer::copyStream(const AVStream* from)
{
    AVStream* stream = copyStream(from->codecpar, from->time_base);
    if (!stream)
        return nullptr;
    stream->avg_frame_rate = from->avg_frame_rate;
    size_t size = 0;
    const uint8_t* matrix = av_stream_get_side_data(from, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (matrix && size > 0) {
        uint8_t* copy = av_stream_new_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, size);
        if (!copy) {
            fail("out of memory");
            return nullptr;
        }
        std::memcpy(copy, matrix, size);
    }
    return stream;
}

bool Muxer::fail(std::string why)
{
    error_ = std::move(why);
    return false;
}

bool Muxer::check(int rc, const char* what)
{
    if (rc >= 0)
        return true;
    // A write that failed (a full disk) says more through the file's own error.
    const AVIOContext* pb = out_->pb;
    if (pb && pb->error < 0)
        rc = pb->error;
    noteFileError(rc);
    return fail(std::string(what) + ": " + ff::errorText(rc));
}

void Muxer::noteFileError(int rc)
{
    if (rc == AVERROR_EXIT) {
        fileFailure_.stopped = true;
        return;
    }
    // Only the file's own error is the file's: the I/O context's once the file is open, the
    // opening's before. A muxer's own refusal (EINVAL for timestamps out of order) is in
    // the system's range too, but says nothing of the file.
    const AVIOContext* pb = out_ ? out_->pb : nullptr;
    const int fileError = pb ? pb->error : rc;
    // FFmpeg gives the system's error numbers negated; its own codes lie far below them.
    constexpr int kLargestSystemError = 4095;
    if (fileFailure_.osError == 0 && fileError < 0 && fileError >= -kLargestSystemError)
        fileFailure_.osError = AVUNERROR(fileError);
}

bool Muxer::open(const MuxOptions& options)
{
    AVFormatContext* out = out_.get();
    if (stopped_) {
        // FFmpeg asks this before every transfer of the file, and of those it opens again
        // to rewrite it.
        out->interrupt_callback.callback
            = [](void* muxer) { return int(static_cast<Muxer*>(muxer)->stopped_()); };
        out->interrupt_callback.opaque = this;
    }
    if (!(out->oformat->flags & AVFMT_NOFILE)) {
        const int rc = avio_open2(
            &out->pb, path_.c_str(), AVIO_FLAG_WRITE, &out->interrupt_callback, nullptr);
        if (rc < 0) {
            noteFileError(rc);
            return fail("cannot write " + path_ + ": " + ff::errorText(rc));
        }
    }
    AVDictionary* dictionary = nullptr;
    for (const auto& [key, value] : options)
        av_dict_set(&dictionary, key.c_str(), value.c_str(), 0);
    const int rc = avformat_write_header(out, &dictionary);
    av_dict_free(&dictionary);
    if (!check(rc, ("cannot start " + path_).c_str()))
        return false;
    opened_ = true;
    return true;
}

bool Muxer::write(AVPacket* packet, const AVStream* stream)
{
    packet->stream_index = stream->index;
    if (divert_) {
        // What the packets are kept in fails as a file does, with errno set.
        errno = 0;
        if (divert_(packet))
            return true;
        if (fileFailure_.osError == 0)
            fileFailure_.osError = errno;
        return fail("cannot keep an encoded packet aside");
    }
    if (lastDts_.size() <= size_t(stream->index))
        lastDts_.resize(size_t(stream->index) + 1, AV_NOPTS_VALUE);
    const int64_t dts = packet->dts;
    if (!check(av_interleaved_write_frame(out_.get(), packet), ("cannot write " + path_).c_str()))
        return false;
    if (dts != AV_NOPTS_VALUE)
        lastDts_[size_t(stream->index)] = dts;
    return true;
}

bool Muxer::writeFollowing(AVPacket* packet, AVRational from, const AVStream* stream)
{
    av_packet_rescale_ts(packet, from, stream->time_base);
    packet->pos = -1;
    const size_t index = size_t(stream->index);
    const int64_t last = index < lastDts_.size() ? lastDts_[index] : AV_NOPTS_VALUE;
    if (last != AV_NOPTS_VALUE && packet->dts != AV_NOPTS_VALUE && packet->dts <= last) {
        packet->dts = last + 1;
        if (packet->pts != AV_NOPTS_VALUE && packet->pts < packet->dts)
            return fail("a picture of " + path_ + " comes before the ones it follows");
    }
    return write(packet, stream);
}

bool Muxer::write(AVPacket* packet, AVRational from, const AVStream* stream)
{
    av_packet_rescale_ts(packet, from, stream->time_base);
    packet->pos = -1;
    return write(packet, stream);
}

bool Muxer::finish()
{
    AVFormatContext* out = out_.get();
    if (!opened_)
        return fail("the file was never started");
    opened_ = false;
    if (!check(av_write_trailer(out), ("cannot finish " + path_).c_str()))
        return false;
    if (out->pb && !(out->oformat->flags & AVFMT_NOFILE))
        return check(avio_closep(&out->pb), ("cannot finish " + path_).c_str());
    return true;
}

namespace
{
// Hands every packet the encoder has ready to the muxer.
bool drain(Muxer& muxer, AVCodecContext* codec, const AVStream* stream, AVPacket* packet)
{
    for (;;) {
        const int rc = avcodec_receive_packet(codec, packet);
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
            return true;
        if (rc < 0)
            return muxer.fail("the encoder failed: " + ff::errorText(rc));
        if (!muxer.write(packet, codec->time_base, stream))
            return false;
    }
}

bool sendFrame(Muxer& muxer, AVCodecContext* codec, const AVFrame* frame)
{
    const int rc = avcodec_send_frame(codec, frame);
    return rc >= 0 || (rc == AVERROR_EOF && !frame)
        || muxer.fail("the encoder failed: " + ff::errorText(rc));
}

bool send(Muxer& muxer, AVCodecContext* codec, const AVStream* stream, AVPacket* packet,
    const AVFrame* frame)
{
    return sendFrame(muxer, codec, frame) && drain(muxer, codec, stream, packet);
}
} // namespace

std::unique_ptr<VideoEncoder> VideoEncoder::create(
    Muxer& muxer, const VideoEncoderSettings& settings, std::string* error)
{
    using Made = std::unique_ptr<VideoEncoder>;
    const AVCodec* codec = avcodec_find_encoder_by_name(settings.codec);
    if (!codec)
        return failed<Made>(error, std::string("no encoder ") + settings.codec);
    auto encoder = Made(new VideoEncoder(muxer));
    encoder->codec_.reset(avcodec_alloc_context3(codec));
    AVCodecContext* c = encoder->codec_.get();
    if (!c)
        return failed<Made>(error, "out of memory");
    c->width = settings.width;
    c->height = settings.height;
    c->pix_fmt = settings.pixelFormat;
    c->time_base = settings.timeBase;
    if (settings.frameRate.num > 0)
        c->framerate = settings.frameRate;
    if (settings.sampleAspect.num > 0)
        c->sample_aspect_ratio = settings.sampleAspect;
    if (settings.bitRate > 0)
        c->bit_rate = settings.bitRate;
    if (settings.keyInterval > 0)
        c->gop_size = settings.keyInterval;
    if (settings.profile != FF_PROFILE_UNKNOWN)
        c->profile = settings.profile;
    c->thread_count = settings.threads;
    encoder->lastsUntilNext_ = settings.lastsUntilNext;
    if (settings.frameRate.num > 0)
        encoder->frameTicks_
            = std::max<int64_t>(1, av_rescale_q(1, av_inv_q(settings.frameRate), c->time_base));
    if (muxer.wantsGlobalHeader())
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    for (const auto& [key, value] : settings.options)
        av_opt_set(c->priv_data, key.c_str(), value.c_str(), 0);
    if (const int rc = avcodec_open2(c, codec, nullptr); rc < 0)
        return failed<Made>(error, std::string(settings.codec) + " encoder: " + ff::errorText(rc));
    encoder->stream_ = muxer.addStream(c);
    if (!encoder->stream_)
        return failed<Made>(error, muxer.error());
    return encoder;
}

bool VideoEncoder::write(AVFrame* picture)
{
    picture->pict_type = AV_PICTURE_TYPE_NONE;
    if (picture->pts != AV_NOPTS_VALUE)
        lastPicture_
            = lastPicture_ == AV_NOPTS_VALUE ? picture->pts : std::max(lastPicture_, picture->pts);
    return sendFrame(muxer_, codec_.get(), picture) && drain();
}

// A packet shown after every one before it may be the stream's last picture: it waits,
// with those decoded after it, until one is shown later still.
bool VideoEncoder::drain()
{
    for (;;) {
        const int rc = avcodec_receive_packet(codec_.get(), packet_.get());
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
            return true;
        if (rc < 0)
            return muxer_.fail("the encoder failed: " + ff::errorText(rc));
        if (reorder_ == AV_NOPTS_VALUE && packet_->pts != AV_NOPTS_VALUE
            && packet_->dts != AV_NOPTS_VALUE)
            reorder_ = packet_->pts - packet_->dts;
        if (packet_->pts != AV_NOPTS_VALUE
            && (lastShown_ == AV_NOPTS_VALUE || packet_->pts > lastShown_)) {
            if (!writeWaiting(packet_->dts))
                return false;
            lastShown_ = packet_->pts;
        }
        ff::Packet waiting(av_packet_alloc());
        if (!waiting)
            return muxer_.fail("out of memory");
        av_packet_move_ref(waiting.get(), packet_.get());
        waiting_.push_back(std::move(waiting));
    }
}

bool VideoEncoder::writeWaiting(int64_t nextDts)
{
    for (size_t i = 0; i < waiting_.size(); ++i) {
        AVPacket* p = waiting_[i].get();
        const int64_t next = i + 1 < waiting_.size() ? waiting_[i + 1]->dts : nextDts;
        if (lastsUntilNext_ && next != AV_NOPTS_VALUE && p->dts != AV_NOPTS_VALUE)
            p->duration = next - p->dts;
        if (!muxer_.write(p, codec_->time_base, stream_))
            return false;
    }
    waiting_.clear();
    return true;
}

bool VideoEncoder::finish(int64_t end)
{
    if (!sendFrame(muxer_, codec_.get(), nullptr) || !drain())
        return false;
    if (waiting_.empty())
        return true;
    if (lastPicture_ != AV_NOPTS_VALUE && (end == AV_NOPTS_VALUE || end <= lastPicture_))
        end = lastPicture_ + frameTicks_;
    if (end != AV_NOPTS_VALUE) {
        // The picture shown last stays until the end, and the packet decoded last lasts
        // until then on the decoding times, moved later where it waits longer than the
        // pictures are reordered by (one held on screen before it), so that the stream's
        // samples and its pictures both cover the time up to the end.
        AVPacket* shownLast = waiting_.front().get();
        if (shownLast->pts != AV_NOPTS_VALUE)
            shownLast->duration = std::max(shownLast->duration, end - shownLast->pts);
        AVPacket* decodedLast = waiting_.back().get();
        const int64_t reorder = std::max<int64_t>(reorder_, 0);
        if (decodedLast->dts != AV_NOPTS_VALUE && decodedLast->pts != AV_NOPTS_VALUE) {
            decodedLast->dts = std::max(decodedLast->dts, decodedLast->pts - reorder);
            decodedLast->duration
                = std::max(decodedLast->duration, end - reorder - decodedLast->dts);
        }
    }
    return writeWaiting(AV_NOPTS_VALUE);
}

std::unique_ptr<AudioEncoder> AudioEncoder::create(
    Muxer& muxer, int sampleRate, int channels, int64_t bitRate, std::string* error)
{
    using Made = std::unique_ptr<AudioEncoder>;
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!codec)
        return failed<Made>(error, "no AAC encoder");
    auto encoder = Made(new AudioEncoder(muxer));
    encoder->channels_ = channels;
    encoder->codec_.reset(avcodec_alloc_context3(codec));
    AVCodecContext* c = encoder->codec_.get();
    if (!c)
        return failed<Made>(error, "out of memory");
    c->sample_fmt = AV_SAMPLE_FMT_FLTP;
    c->sample_rate = sampleRate;
    av_channel_layout_default(&c->ch_layout, channels);
    c->bit_rate = bitRate;
    c->time_base = AVRational{1, sampleRate};
    if (muxer.wantsGlobalHeader())
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (const int rc = avcodec_open2(c, codec, nullptr); rc < 0)
        return failed<Made>(error, "AAC encoder: " + ff::errorText(rc));
    encoder->stream_ = muxer.addStream(c);
    if (!encoder->stream_)
        return failed<Made>(error, muxer.error());

    AVFrame* f = encoder->frame_.get();
    f->format = c->sample_fmt;
    f->sample_rate = sampleRate;
    f->nb_samples = c->frame_size;
    if (av_channel_layout_copy(&f->ch_layout, &c->ch_layout) < 0 || av_frame_get_buffer(f, 0) < 0)
        return failed<Made>(error, "out of memory");
    return encoder;
}

bool AudioEncoder::write(const float* samples, int64_t frames)
{
    queued_.insert(queued_.end(), samples, samples + frames * channels_);
    return encode(false);
}

bool AudioEncoder::finish()
{
    return encode(true) && finishWhole();
}

bool AudioEncoder::finishWhole()
{
    queued_.clear();
    return send(muxer_, codec_.get(), stream_, packet_.get(), nullptr);
}

// Sends whole encoder frames of what is queued; with `all`, the short rest too.
bool AudioEncoder::encode(bool all)
{
    AVFrame* f = frame_.get();
    const size_t whole = size_t(codec_->frame_size) * size_t(channels_);
    size_t at = 0;
    while (queued_.size() - at >= whole || (all && queued_.size() > at)) {
        const size_t n = std::min(whole, queued_.size() - at) / size_t(channels_);
        // A frame made writable anew gets a buffer of its stated size: the whole one.
        f->nb_samples = codec_->frame_size;
        if (av_frame_make_writable(f) < 0)
            return muxer_.fail("out of memory");
        f->nb_samples = int(n);
        const float* from = queued_.data() + at;
        for (int c = 0; c < channels_; ++c) {
            auto* plane = reinterpret_cast<float*>(f->data[c]);
            for (size_t i = 0; i < n; ++i)
                plane[i] = from[i * size_t(channels_) + size_t(c)];
        }
        at += n * size_t(channels_);
        f->pts = pts_;
        pts_ += int64_t(n);
        if (!send(muxer_, codec_.get(), stream_, packet_.get(), f))
            return false;
    }
    queued_.erase(queued_.begin(), queued_.begin() + ptrdiff_t(at));
    return true;
}
