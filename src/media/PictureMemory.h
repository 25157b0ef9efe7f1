#pragma once

#include "media/FFmpegHandles.h"

#include <QImage>
#include <QSize>

// Memory that FFmpeg writes pictures into. Its vector code works in blocks of up to 16
// pixels and may write past the last pixel of a line, and so past the end of a buffer
// sized exactly width × height: a picture 600 pixels wide converted to RGB32 gets 32 bytes
// written after its last line. Every such buffer is laid out here, by one rule: each line
// starts on a 64-byte boundary and has at least 64 spare bytes after its pixels, and a
// whole picture is followed by the same padding. QImages that FFmpeg writes into carry a
// guard after their memory that is checked when the memory is released.
namespace pictureMemory
{

inline constexpr int kLineAlign = 64;
inline constexpr int kPadding = 64;

// The bytes from one line to the next for `rowBytes` bytes of pixels.
qsizetype lineSize(qsizetype rowBytes);

// An image of `size` in one of QImage's 32-bit formats over memory laid out by the rule
// above; null when the size or the format does not allow one, or on no memory.
QImage image(QSize size, QImage::Format format);

// Whether FFmpeg may write a picture of the image's size into its memory: 32 bits a pixel,
// lines aligned and padded by the rule, and the memory held by this image alone.
bool fitsWriter(const QImage& image);

// `in` converted with `sws` (made again when its settings change) to `size` and `format`
// (one of QImage's 32-bit ARGB formats; the fourth byte is 255 where the source has no
// alpha). Written into `reuse` when that fits, else into a new image. Null on failure.
QImage convert(
    ff::Sws& sws, const AVFrame* in, QSize size, QImage::Format format, int flags, QImage&& reuse);

// Bytes for a YUV 4:2:0 picture of `width` × `height` whose planes av_image_fill_arrays()
// lays out with lines aligned to kLineAlign, with the padding after the last plane.
int yuv420Bytes(int width, int height);

// How many released images were found with their guard overwritten since the start; each
// is also logged. Anything but 0 is a write past the padding.
int overruns();

} // namespace pictureMemory
