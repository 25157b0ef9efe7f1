#include "media/ThumbnailExtractor.h"

#include "media/VideoDecoder.h"

#include <QTransform>
#include <algorithm>
#include <cmath>

namespace
{
// The stored size scaled to fit the square, before turning (a quarter turn keeps a square).
QSize fitted(int w, int h, int maxSide)
{
    const double scale = std::min(1.0, double(maxSide) / std::max(w, h));
    return {std::max(1, int(std::lround(w * scale))), std::max(1, int(std::lround(h * scale)))};
}
} // namespace

std::vector<QImage> extractThumbnails(
    const std::filesystem::path& path, double duration, int count, int maxSide)
{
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
    for (int i = 0; i < count; ++i) {
        const double at = (i + 0.5) * slot;
        if (!decoder->seek(at))
            continue;
        AVFrame* frame = nullptr;
        // The key frame at or before the time serves when it is within half a slot;
        // otherwise decode forward to the first frame that is.
        while ((frame = decoder->next()) && decoder->seconds(frame) < at - slot * 0.5) { }
        if (!frame || frame->width <= 0 || frame->height <= 0)
            continue;
        const QSize size = fitted(frame->width, frame->height, maxSide);
        sws.reset(sws_getCachedContext(sws.release(), frame->width, frame->height,
            AVPixelFormat(frame->format), size.width(), size.height(), AV_PIX_FMT_RGB32,
            SWS_BILINEAR, nullptr, nullptr, nullptr));
        if (!sws)
            continue;
        QImage image(size, QImage::Format_RGB32);
        uint8_t* planes[4] = {image.bits(), nullptr, nullptr, nullptr};
        int strides[4] = {int(image.bytesPerLine()), 0, 0, 0};
        if (sws_scale(sws.get(), frame->data, frame->linesize, 0, frame->height, planes, strides)
            <= 0)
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
    // One slot so short that only the picture at the very start lies within it.
    constexpr double kFirstSlot = 1e-3;
    const auto strip
        = extractThumbnails(path, kFirstSlot, 1, std::max(bounds.width(), bounds.height()));
    if (strip.empty())
        return {};
    const QImage& frame = strip.front();
    if (frame.width() <= bounds.width() && frame.height() <= bounds.height())
        return frame;
    return frame.scaled(bounds, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}
