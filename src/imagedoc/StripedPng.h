#pragma once

#include <QByteArray>
#include <QImage>

// A PNG written at zlib's fastest level with the rows cut into strips that are filtered
// and compressed side by side on threads of their own, then joined into one stream (each
// strip but the last ends on a byte boundary, so the pieces follow on as they are). On a
// busy machine the picture reaches the clipboard in a fraction of the time one thread
// takes. Opaque pictures are written as RGB, the others as RGBA; `dotsPerMeter` goes into
// the file's resolution when it is above zero. Safe on any thread. Empty for a null
// picture or when compression fails.
namespace StripedPng
{
QByteArray encode(const QImage& image, int dotsPerMeter, int strips = 4);
}
