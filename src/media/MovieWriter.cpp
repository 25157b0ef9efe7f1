#include "media/MovieWriter.h"

#include <algorithm>

namespace vx
{

std::unique_ptr<MovieWriter> MovieWriter::create(
    const std::filesystem::path& path, const MovieFormat& format, std::string* error)
{
    auto w = std::unique_ptr<MovieWriter>(new MovieWriter);
    w->m_muxer = Muxer::create(path, format.quickTime ? "mov" : "mp4", error);
    if (!w->m_muxer)
        return nullptr;
    VideoEncoderSettings video;
    video.width = format.width;
    video.height = format.height;
    video.timeBase = av_inv_q(format.frameRate);
    video.frameRate = format.frameRate;
    video.keyInterval = std::max(1, int(2 * av_q2d(format.frameRate)));
    video.threads = format.threads;
    video.options = {{"preset", format.preset}, {"crf", std::to_string(format.crf)}};
    w->m_video = VideoEncoder::create(*w->m_muxer, video, error);
    if (!w->m_video)
        return nullptr;
    if (format.sound) {
        w->m_audio = AudioEncoder::create(*w->m_muxer, kSampleRate, kChannels, 192000, error);
        if (!w->m_audio)
            return nullptr;
    }
    if (!w->m_muxer->open({{"movflags", "+faststart"}})) {
        if (error)
            *error = w->m_muxer->error();
        return nullptr;
    }
    return w;
}

MovieWriter::~MovieWriter() = default;

bool MovieWriter::noteFailure()
{
    m_error = m_muxer->error();
    return false;
}

bool MovieWriter::writePicture(AVFrame* picture)
{
    picture->pts = m_pictures++;
    return m_video->write(picture) || noteFailure();
}

bool MovieWriter::writeSound(const float* samples, int64_t frames)
{
    if (!m_audio)
        return true;
    return m_audio->write(samples, frames) || noteFailure();
}

bool MovieWriter::finish()
{
    if (m_finished)
        return false;
    m_finished = true;
    return (m_video->finish() && (!m_audio || m_audio->finish()) && m_muxer->finish())
        || noteFailure();
}

} // namespace vx
