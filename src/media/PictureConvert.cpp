#include "media/PictureConvert.h"

#include <algorithm>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

namespace
{
// BT.601 studio range in 8-bit fixed point.
inline uint8_t luma(int r, int g, int b)
{
    return uint8_t(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16);
}

// From the sums of four pixels' components.
inline uint8_t blueDifference(int r4, int g4, int b4)
{
    return uint8_t(((-38 * r4 - 74 * g4 + 112 * b4 + 512) >> 10) + 128);
}

inline uint8_t redDifference(int r4, int g4, int b4)
{
    return uint8_t(((112 * r4 - 94 * g4 - 18 * b4 + 512) >> 10) + 128);
}

// Both rows of a pair in one pass over their pixels, luma and chroma together, written
// so that the compiler turns it into vector code. The build's -O2 left the loop scalar and
// the baseline x86-64 has no wide integer vectors: built at O3, with an AVX2 version chosen
// at load time where the processor has it, a 1080p picture converts in under a millisecond
// instead of three, at every picture a recording writes.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define VX_PICTURE_LOOP __attribute__((target_clones("avx2", "default"), optimize("O3")))
#else
#define VX_PICTURE_LOOP
#endif
VX_PICTURE_LOOP void pairRows(const uint8_t* __restrict top, const uint8_t* __restrict bottom,
    int width, uint8_t* __restrict y0, uint8_t* __restrict y1, uint8_t* __restrict u,
    uint8_t* __restrict v)
{
    const int pairs = width / 2;
    for (int x = 0; x < pairs; ++x) {
        const uint8_t* a = top + 8 * x;
        const uint8_t* c = bottom + 8 * x;
        y0[2 * x] = luma(a[2], a[1], a[0]);
        y0[2 * x + 1] = luma(a[6], a[5], a[4]);
        y1[2 * x] = luma(c[2], c[1], c[0]);
        y1[2 * x + 1] = luma(c[6], c[5], c[4]);
        const int b = a[0] + a[4] + c[0] + c[4];
        const int g = a[1] + a[5] + c[1] + c[5];
        const int r = a[2] + a[6] + c[2] + c[6];
        u[x] = blueDifference(r, g, b);
        v[x] = redDifference(r, g, b);
    }
    // An odd last column stands for both of its pair.
    if (width % 2) {
        const uint8_t* a = top + 4 * (width - 1);
        const uint8_t* c = bottom + 4 * (width - 1);
        y0[width - 1] = luma(a[2], a[1], a[0]);
        y1[width - 1] = luma(c[2], c[1], c[0]);
        const int b = 2 * (a[0] + c[0]);
        const int g = 2 * (a[1] + c[1]);
        const int r = 2 * (a[2] + c[2]);
        u[pairs] = blueDifference(r, g, b);
        v[pairs] = redDifference(r, g, b);
    }
}
} // namespace

bool bgrxToYuv420(const uint8_t* pixels, int stride, int width, int height, AVFrame* out)
{
    return bgrxRowsToYuv420(pixels, stride, width, height, 0, height, out);
}

bool bgrxRowsToYuv420(
    const uint8_t* pixels, int stride, int width, int height, int first, int end, AVFrame* out)
{
    if (!pixels || !out || width <= 0 || height <= 0 || out->width != width || out->height != height
        || (out->format != AV_PIX_FMT_YUV420P && out->format != AV_PIX_FMT_YUVJ420P))
        return false;
    end = std::min(end, height);
    std::vector<uint8_t> lastLuma;
    for (int y = std::max(0, first) / 2 * 2; y < end; y += 2) {
        const uint8_t* top = pixels + ptrdiff_t(y) * stride;
        // An odd last row stands for both of its pair.
        const uint8_t* bottom = y + 1 < height ? top + stride : top;
        uint8_t* y0 = out->data[0] + ptrdiff_t(y) * out->linesize[0];
        // Its second luma row, when there is none, goes nowhere.
        if (y + 1 >= height)
            lastLuma.resize(size_t(width));
        uint8_t* y1 = y + 1 < height ? y0 + out->linesize[0] : lastLuma.data();
        pairRows(top, bottom, width, y0, y1, out->data[1] + ptrdiff_t(y / 2) * out->linesize[1],
            out->data[2] + ptrdiff_t(y / 2) * out->linesize[2]);
    }
    return true;
}
