#pragma once

#include <QByteArray>
#include <QImage>
#include <optional>

// HEIC pictures, which Qt can neither write nor, without a plugin, read. Both calls are
// safe on any thread.

// `image` as one HEVC-coded picture with alpha; `quality` from 0 to 1. The picture is
// marked sRGB (nclx and ICC colour boxes), into which one in another colour space is
// converted first, and carries `dotsPerInch` in its Exif block.
// Nothing when the system has no HEVC encoder or encoding fails.
std::optional<QByteArray> encodeHeic(const QImage& image, double quality, double dotsPerInch);
// The primary picture of HEIC bytes as RGBA; a null image when they do not decode.
QImage decodeHeic(const QByteArray& bytes);
