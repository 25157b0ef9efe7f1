#include "media/MovieWriter.h"

#include <algorithm>

std::unique_ptr<MovieWriter> MovieWriter::create(
    const std::filesystem::path& path, const MovieFormat& format, std::string* error)
{
    auto w = std::unique_ptr<MovieWriter>(new MovieWriter);
    w->muxer_ = Muxer::create(path, format.quickTime ? "mov" : "mp4", error);
    if (!w->muxer_)
        return nullptr;
    VideoEncoderSettings video;
    video.width = format.width;
    video.height = format.height;
    video.timeBase = av_inv_q(format.frameRate);
    video.frameRate = format.frameRate;
    // x264's own key frame interval, as the ffmpeg command would leave it: a key frame
    // costs several times a predicted one, and a screen recording has many still stretches.
    video.threads = format.threads;
    video.options = {{"preset", format.preset}, {"crf", std::to_string(format.crf)}};
    w->video_ = VideoEncoder::create(*w->muxer_, video, error);
    if (!w->video_)
        return nullptr;
    if (format.sound) {
        w->audio_ = AudioEncoder::create(*w->muxer_, kSampleRate, kChannels, 192000, error);
        if (!w->audio_)
            return nullptr;
    }
    if (!w->muxer_->open({{"movflags", "+faststart"}})) {
        if (error)
            *error = w->muxer_->error();
        return nullptr;
    }
    return w;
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

bool MovieWriter::finish()
{
    if (finished_)
        return false;
    finished_ = true;
    return (video_->finish() && (!audio_ || audio_->finish()) && muxer_->finish()) || noteFailure();
}
