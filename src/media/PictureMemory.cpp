#include "media/PictureMemory.h"

#include <QDebug>
#include <atomic>
#include <cstring>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/mem.h>
}

namespace
{
constexpr int kGuard = 64;
constexpr unsigned char kGuardByte = 0xA5;
std::atomic<int> g_overruns{0};

struct Held {
    unsigned char* memory = nullptr;
    size_t guardAt = 0;
};

void release(void* info)
{
    auto* held = static_cast<Held*>(info);
    const unsigned char* guard = held->memory + held->guardAt;
    for (int i = 0; i < kGuard; ++i) {
        if (guard[i] != kGuardByte) {
            g_overruns.fetch_add(1, std::memory_order_relaxed);
            qCritical("picture memory: %d bytes written past the padding of a picture", kGuard - i);
            break;
        }
    }
    av_free(held->memory);
    delete held;
}

bool is32Bit(QImage::Format format)
{
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32
        || format == QImage::Format_ARGB32_Premultiplied;
}
} // namespace

namespace pictureMemory
{

qsizetype lineSize(qsizetype rowBytes)
{
    return (rowBytes + kPadding + kLineAlign - 1) / kLineAlign * kLineAlign;
}

QImage image(QSize size, QImage::Format format)
{
    if (size.isEmpty() || !is32Bit(format) || size.width() > (1 << 16) || size.height() > (1 << 16))
        return {};
    const qsizetype stride = lineSize(qsizetype(size.width()) * 4);
    // The last line's spare bytes are the picture's padding.
    const size_t bytes = size_t(stride) * size_t(size.height());
    auto* memory = static_cast<unsigned char*>(av_malloc(bytes + kGuard));
    if (!memory)
        return {};
    std::memset(memory + bytes, kGuardByte, kGuard);
    auto* held = new Held{memory, bytes};
    return QImage(memory, size.width(), size.height(), stride, format, release, held);
}

bool fitsWriter(const QImage& image)
{
    return !image.isNull() && is32Bit(image.format()) && image.isDetached()
        && image.bytesPerLine() % kLineAlign == 0
        && image.bytesPerLine() >= qsizetype(image.width()) * 4 + kPadding
        && reinterpret_cast<uintptr_t>(image.constBits()) % kLineAlign == 0;
}

QImage convert(
    ff::Sws& sws, const AVFrame* in, QSize size, QImage::Format format, int flags, QImage&& reuse)
{
    if (!in || size.isEmpty() || !is32Bit(format))
        return {};
    sws.reset(sws_getCachedContext(sws.release(), in->width, in->height, AVPixelFormat(in->format),
        size.width(), size.height(), AV_PIX_FMT_RGB32, flags, nullptr, nullptr, nullptr));
    if (!sws)
        return {};
    QImage out = std::move(reuse);
    if (out.size() != size || !fitsWriter(out))
        out = image(size, format);
    else if (out.format() != format)
        out.reinterpretAsFormat(format);
    if (out.isNull())
        return {};
    // bits() copies nothing here: the image alone holds its writable memory.
    uint8_t* planes[4] = {out.bits(), nullptr, nullptr, nullptr};
    const int strides[4] = {int(out.bytesPerLine()), 0, 0, 0};
    if (sws_scale(sws.get(), in->data, in->linesize, 0, in->height, planes, strides) <= 0)
        return {};
    return out;
}

int yuv420Bytes(int width, int height)
{
    const int bytes = av_image_get_buffer_size(AV_PIX_FMT_YUV420P, width, height, kLineAlign);
    return bytes > 0 ? bytes + kPadding : bytes;
}

int overruns()
{
    return g_overruns.load(std::memory_order_relaxed);
}

} // namespace pictureMemory
