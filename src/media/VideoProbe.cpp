#include "media/VideoProbe.h"

#include "media/VideoDecoder.h"

#include <algorithm>
#include <cmath>

std::optional<VideoInfo> probeVideo(const std::filesystem::path& path)
{
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0)
        return std::nullopt;
    ff::InputContext input(raw);
    if (avformat_find_stream_info(raw, nullptr) < 0)
        return std::nullopt;

    VideoInfo info;
    if (raw->duration != AV_NOPTS_VALUE) {
        const double seconds = double(raw->duration) / AV_TIME_BASE;
        if (std::isfinite(seconds) && seconds > 0)
            info.duration = seconds;
    }
    const int a = av_find_best_stream(raw, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    info.hasAudio = a >= 0;
    if (info.hasAudio)
        info.soundBitRate = std::max<int64_t>(0, raw->streams[a]->codecpar->bit_rate);
    const int v = av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (v < 0)
        return info;
    AVStream* stream = raw->streams[v];
    const int w = stream->codecpar->width;
    const int h = stream->codecpar->height;
    if (w <= 0 || h <= 0)
        return info;
    info.hasVideo = true;
    info.codedWidth = w;
    info.codedHeight = h;
    info.rotation = displayRotation(stream);
    const bool turned = info.rotation == 90 || info.rotation == 270;
    info.width = turned ? h : w;
    info.height = turned ? w : h;
    // The base rate; the average is skewed by the last frame's length in short files.
    const AVRational rate
        = stream->r_frame_rate.num > 0 ? stream->r_frame_rate : stream->avg_frame_rate;
    if (rate.num > 0 && rate.den > 0)
        info.frameRate = av_q2d(rate);

    // An index at the front names every picture, and where in the file it lies, before any
    // is read: a file cut short is found by the first picture whose bytes end past the end.
    const int64_t size = avio_size(raw->pb);
    const int entries = avformat_index_get_entries_count(stream);
    if (size > 0 && entries > 0) {
        const int64_t start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
        std::optional<int64_t> firstMissing;
        for (int i = 0; i < entries; ++i) {
            const AVIndexEntry* entry = avformat_index_get_entry(stream, i);
            if (entry && entry->pos + entry->size > size
                && (!firstMissing || entry->timestamp < *firstMissing))
                firstMissing = entry->timestamp;
        }
        if (firstMissing)
            info.cutAt = std::max(0.0, double(*firstMissing - start) * av_q2d(stream->time_base));
    }
    return info;
}
