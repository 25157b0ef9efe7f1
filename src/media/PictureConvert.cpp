#include "media/PictureConvert.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#include <algorithm>
#include <cmath>
#include <vector>

namespace vx
{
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

// Plain loops over whole rows, written so that the compiler turns them into vector code.
void lumaRow(const uint8_t* __restrict in, int width, uint8_t* __restrict out)
{
    for (int x = 0; x < width; ++x)
        out[x] = luma(in[4 * x + 2], in[4 * x + 1], in[4 * x]);
}

void chromaRow(const uint8_t* __restrict top, const uint8_t* __restrict bottom, int width,
    uint8_t* __restrict u, uint8_t* __restrict v)
{
    const int pairs = width / 2;
    for (int x = 0; x < pairs; ++x) {
        const uint8_t* a = top + 8 * x;
        const uint8_t* c = bottom + 8 * x;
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
        const int b = 2 * (a[0] + c[0]);
        const int g = 2 * (a[1] + c[1]);
        const int r = 2 * (a[2] + c[2]);
        u[pairs] = blueDifference(r, g, b);
        v[pairs] = redDifference(r, g, b);
    }
}
bool planar420(const AVFrame* f)
{
    return f && f->width > 0 && f->height > 0
        && (f->format == AV_PIX_FMT_YUV420P || f->format == AV_PIX_FMT_YUVJ420P);
}

// Where each output sample of a line reads: the first of its two source samples and the
// weight of the second, in 1/256.
struct Taps {
    std::vector<int> first;
    std::vector<int> weight;
};

Taps taps(double start, double span, int count, int limit)
{
    Taps t;
    t.first.resize(size_t(count));
    t.weight.resize(size_t(count));
    for (int i = 0; i < count; ++i) {
        // Sample centres map onto sample centres.
        const double at = std::clamp(start + (i + 0.5) * span / count - 0.5, 0.0, limit - 1.0);
        const int first = std::min(int(at), limit - 1);
        t.first[size_t(i)] = first;
        t.weight[size_t(i)] = first + 1 < limit ? int(std::lround((at - first) * 256)) : 0;
    }
    return t;
}

void blendRows(const uint8_t* __restrict a, const uint8_t* __restrict b, int wb, int from,
    int count, uint16_t* __restrict out)
{
    const int wa = 256 - wb;
    for (int i = 0; i < count; ++i)
        out[i] = uint16_t(a[from + i] * wa + b[from + i] * wb);
}

void stretchPlane(const uint8_t* in, int inStride, int inW, int inH, double x, double y, double w,
    double h, uint8_t* out, int outStride, int outW, int outH)
{
    const Taps across = taps(x, w, outW, inW);
    const Taps down = taps(y, h, outH, inH);
    // Only the source columns the part reaches are blended down.
    const int from = across.first.front();
    const int to = std::min(inW - 1, across.first.back() + 1);
    std::vector<uint16_t> column(size_t(to - from + 1));
    for (int j = 0; j < outH; ++j) {
        const int r = down.first[size_t(j)];
        const uint8_t* top = in + ptrdiff_t(r) * inStride;
        const uint8_t* bottom = r + 1 < inH ? top + inStride : top;
        blendRows(top, bottom, down.weight[size_t(j)], from, to - from + 1, column.data());
        uint8_t* line = out + ptrdiff_t(j) * outStride;
        for (int i = 0; i < outW; ++i) {
            const int k = across.first[size_t(i)] - from;
            const int wb = across.weight[size_t(i)];
            const int next = std::min(k + 1, to - from);
            line[i] = uint8_t(
                (column[size_t(k)] * (256 - wb) + column[size_t(next)] * wb + 32768) >> 16);
        }
    }
}
} // namespace

bool stretchYuv420(const AVFrame* in, double x, double y, double w, double h, AVFrame* out)
{
    if (!planar420(in) || !planar420(out) || !(w > 0) || !(h > 0))
        return false;
    stretchPlane(in->data[0], in->linesize[0], in->width, in->height, x, y, w, h, out->data[0],
        out->linesize[0], out->width, out->height);
    const int inW = (in->width + 1) / 2;
    const int inH = (in->height + 1) / 2;
    const int outW = (out->width + 1) / 2;
    const int outH = (out->height + 1) / 2;
    for (int plane : {1, 2})
        stretchPlane(in->data[plane], in->linesize[plane], inW, inH, x / 2, y / 2, w / 2, h / 2,
            out->data[plane], out->linesize[plane], outW, outH);
    return true;
}

bool bgrxToYuv420(const uint8_t* pixels, int stride, int width, int height, AVFrame* out)
{
    if (!pixels || !out || width <= 0 || height <= 0 || out->width != width || out->height != height
        || (out->format != AV_PIX_FMT_YUV420P && out->format != AV_PIX_FMT_YUVJ420P))
        return false;
    for (int y = 0; y < height; y += 2) {
        const uint8_t* top = pixels + ptrdiff_t(y) * stride;
        // An odd last row stands for both of its pair.
        const uint8_t* bottom = y + 1 < height ? top + stride : top;
        lumaRow(top, width, out->data[0] + ptrdiff_t(y) * out->linesize[0]);
        if (y + 1 < height)
            lumaRow(bottom, width, out->data[0] + ptrdiff_t(y + 1) * out->linesize[0]);
        chromaRow(top, bottom, width, out->data[1] + ptrdiff_t(y / 2) * out->linesize[1],
            out->data[2] + ptrdiff_t(y / 2) * out->linesize[2]);
    }
    return true;
}

} // namespace vx
