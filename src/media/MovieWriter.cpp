#include "media/MovieWriter.h"

#include <algorithm>
#include <cstring>

namespace
{
VideoEncoderSettings movieVideo(const MovieFormat& format)
{
    VideoEncoderSettings video;
    video.width = format.width;
    video.height = format.height;
    video.timeBase = av_inv_q(format.frameRate);
    video.frameRate = format.frameRate;
    video.threads = format.threads;
    video.options = {{"preset", format.preset}, {"crf", std::to_string(format.crf)}};
    return video;
}

const char* container(const MovieFormat& format)
{
    return format.quickTime ? "mov" : "mp4";
}
} // namespace

std::unique_ptr<MovieWriter> MovieWriter::create(const std::filesystem::path& path,
    const MovieFormat& format, std::string* error, FileFailure* why)
{
    auto w = std::unique_ptr<MovieWriter>(new MovieWriter);
    w->frameTime_ = av_inv_q(format.frameRate);
    w->muxer_ = Muxer::create(path, container(format), error);
    if (!w->muxer_)
        return nullptr;
    w->video_ = VideoEncoder::create(*w->muxer_, movieVideo(format), error);
    if (!w->video_)
        return nullptr;
    if (format.sound) {
        w->audio_
            = AudioEncoder::create(*w->muxer_, kSampleRate, kChannels, format.soundBitRate, error);
        if (!w->audio_)
            return nullptr;
    }
    w->muxer_->stopWhen(format.stopped);
    if (!w->muxer_->open({{"movflags", "+faststart"}})) {
        if (error)
            *error = w->muxer_->error();
        if (why)
            *why = w->muxer_->fileFailure();
        return nullptr;
    }
    return w;
}

std::unique_ptr<MovieWriter> MovieWriter::createDiverted(
    const MovieFormat& format, std::function<bool(AVPacket*)> to, std::string* error)
{
    auto w = std::unique_ptr<MovieWriter>(new MovieWriter);
    w->frameTime_ = av_inv_q(format.frameRate);
    w->diverted_ = true;
    // The container is never written; it only sets the encoder up as create()'s is.
    w->muxer_ = Muxer::create("diverted", container(format), error);
    if (!w->muxer_)
        return nullptr;
    w->muxer_->divert(std::move(to));
    w->video_ = VideoEncoder::create(*w->muxer_, movieVideo(format), error);
    if (!w->video_)
        return nullptr;
    return w;
}

bool MovieWriter::continuesWith(const MovieWriter& other) const
{
    const AVCodecParameters* a = video_->stream()->codecpar;
    const AVCodecParameters* b = other.video_->stream()->codecpar;
    return a->codec_id == b->codec_id && a->width == b->width && a->height == b->height
        && a->extradata_size == b->extradata_size
        && (a->extradata_size == 0
            || std::memcmp(a->extradata, b->extradata, size_t(a->extradata_size)) == 0);
}

MovieWriter::~MovieWriter() = default;

bool MovieWriter::noteFailure()
{
    error_ = muxer_->error();
    return false;
}

bool MovieWriter::writePicture(AVFrame* picture, int64_t frame)
{
    picture->pts = frame;
    return video_->write(picture) || noteFailure();
}

bool MovieWriter::writeSound(const float* samples, int64_t frames)
{
    if (!audio_)
        return true;
    return audio_->write(samples, frames) || noteFailure();
}

bool MovieWriter::endPictures(int64_t endFrame)
{
    if (picturesEnded_)
        return true;
    picturesEnded_ = true;
    return video_->finish(endFrame) || noteFailure();
}

bool MovieWriter::writeEncoded(AVPacket* packet)
{
    return muxer_->writeFollowing(packet, frameTime_, video_->stream()) || noteFailure();
}

bool MovieWriter::finish()
{
    if (finished_)
        return false;
    finished_ = true;
    if (!endPictures())
        return false;
    if (diverted_)
        return true;
    return ((!audio_ || audio_->finish()) && muxer_->finish()) || noteFailure();
}
