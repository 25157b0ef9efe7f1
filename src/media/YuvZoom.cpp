#include "media/YuvZoom.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
// Weights in 1/256.
constexpr int kOne = 256;

struct Tap {
    int at = 0;
    int weight = 0; // of the sample after `at`
};

// For each of `count` output samples, the source sample before it and the weight of the
// next, for a source span starting at `from` and `span` samples long, over `size`
// samples (at least 2). As a painter does, samples outside the whole pixels the span
// touches are not read: the edges of the part repeat instead.
void taps(double from, double span, int count, int size, std::vector<Tap>& out)
{
    out.resize(size_t(count));
    const double step = span / count;
    const double low = std::max(0.0, std::floor(from));
    const double high = std::max(low, std::min(double(size), std::ceil(from + span)) - 1);
    for (int i = 0; i < count; ++i) {
        const double x = std::clamp(from + (i + 0.5) * step - 0.5, low, high);
        const int at = std::min(int(x), size - 2);
        out[size_t(i)] = {at, std::clamp(int(std::lround((x - at) * kOne)), 0, kOne)};
    }
}

void zoomPlane(const uint8_t* in, int inStride, int inW, int inH, const QRectF& part, uint8_t* out,
    int outStride, int outW, int outH)
{
    thread_local std::vector<Tap> across;
    thread_local std::vector<Tap> down;
    thread_local std::vector<uint16_t> row;
    taps(part.x(), part.width(), outW, inW, across);
    taps(part.y(), part.height(), outH, inH, down);
    // Only the columns the output reads are blended between rows.
    const int first = across.front().at;
    const int last = across.back().at + 1;
    row.resize(size_t(inW));
    for (int y = 0; y < outH; ++y) {
        const Tap v = down[size_t(y)];
        const uint8_t* a = in + ptrdiff_t(v.at) * inStride;
        const uint8_t* b = a + inStride;
        const int wa = kOne - v.weight;
        const int wb = v.weight;
        uint16_t* r = row.data();
        for (int x = first; x <= last; ++x)
            r[x] = uint16_t(a[x] * wa + b[x] * wb);
        uint8_t* o = out + ptrdiff_t(y) * outStride;
        for (int x = 0; x < outW; ++x) {
            const Tap h = across[size_t(x)];
            const uint32_t sum = uint32_t(r[h.at]) * uint32_t(kOne - h.weight)
                + uint32_t(r[h.at + 1]) * uint32_t(h.weight);
            o[x] = uint8_t((sum + kOne * kOne / 2) >> 16);
        }
    }
}

bool planar420(const AVFrame* f)
{
    return f->format == AV_PIX_FMT_YUV420P || f->format == AV_PIX_FMT_YUVJ420P;
}
} // namespace

bool zoomYuv420(const AVFrame* in, const QRectF& part, AVFrame* out)
{
    if (!in || !out || !planar420(in) || !planar420(out) || part.width() <= 0 || part.height() <= 0
        || in->width < 4 || in->height < 4 || out->width < 1 || out->height < 1)
        return false;
    zoomPlane(in->data[0], in->linesize[0], in->width, in->height, part, out->data[0],
        out->linesize[0], out->width, out->height);
    // The chroma planes cover 2 × 2 pixels a sample, centred on them: the same part, in
    // their coordinates, is half of it.
    const int inW = (in->width + 1) / 2;
    const int inH = (in->height + 1) / 2;
    const int outW = (out->width + 1) / 2;
    const int outH = (out->height + 1) / 2;
    const QRectF half(part.x() / 2, part.y() / 2, part.width() / 2, part.height() / 2);
    for (int p = 1; p < 3; ++p)
        zoomPlane(in->data[p], in->linesize[p], inW, inH, half, out->data[p], out->linesize[p],
            outW, outH);
    return true;
}
