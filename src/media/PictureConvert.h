#pragma once

#include <cstdint>

struct AVFrame;

// Converts a picture of 32-bit pixels in memory order B, G, R, X (QImage's ARGB32 kinds on
// a little-endian machine, X11's 24-bit depth) into `out`, an allocated YUV 4:2:0 planar
// frame of the same size: BT.601 studio range, the colours every decoder assumes for an
// untagged H.264 stream. Each chroma sample is the mean of its 2 × 2 pixels. The fourth
// byte is ignored, so premultiplied pixels must be opaque. False when the sizes differ or
// the frame is not planar 4:2:0.
bool bgrxToYuv420(const uint8_t* pixels, int stride, int width, int height, AVFrame* out);
// The same for the rows from `first` up to `end` of the picture only (widened to whole
// pairs of rows), leaving the rest of `out` as it was.
bool bgrxRowsToYuv420(
    const uint8_t* pixels, int stride, int width, int height, int first, int end, AVFrame* out);
