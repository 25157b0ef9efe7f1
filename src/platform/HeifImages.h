#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <optional>

// HEIC pictures, which Qt can neither write nor, without a plugin, read. Both calls are
// safe on any thread.

// `image` as one HEVC-coded picture with alpha; `quality` from 0 to 1. The picture is
// marked sRGB (nclx and ICC colour boxes), into which one in another colour space is
// converted first, and carries `dotsPerInch` in its Exif block.
// Nothing when the system has no HEVC encoder or encoding fails.
std::optional<QByteArray> encodeHeic(const QImage& image, double quality, double dotsPerInch);
// The primary picture of HEIC bytes as RGBA, turned and mirrored as the file says; a null
// image when they do not decode.
QImage decodeHeic(const QByteArray& bytes);
// The size that picture decodes to, read from the file's boxes without decoding it; an
// invalid size when the bytes are no HEIC.
QSize heicSize(const QByteArray& bytes);
// The horizontal resolution its Exif block names, in dots per inch; 0 when it names none.
double heicDotsPerInch(const QByteArray& bytes);
// Whether bytes begin as an HEIF file does (an "ftyp" box naming an HEIF brand).
bool looksLikeHeic(const QByteArray& head);
