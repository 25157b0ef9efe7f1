#pragma once

#include <QRectF>

struct AVFrame;

// `part` of `in` (in its pixels, origin top left, fractions allowed) stretched over the
// whole of `out`, bilinear, plane by plane: a zoom made on the decoded picture, with no
// trip through RGB. Pixel centres map as a painter's smooth transform maps them, so the
// picture matches one drawn by QPainter up to the colour conversions it saves. Both
// frames are planar YUV 4:2:0 (chroma sited at the centre of its 2 × 2 pixels) and
// allocated; `out` may have any size. False, with `out` untouched, for other formats, a
// plane under 2 pixels wide or high, or an empty `part`.
bool zoomYuv420(const AVFrame* in, const QRectF& part, AVFrame* out);
