#pragma once

#include "media/RGBA.h"

#include <QByteArray>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <array>
#include <optional>
#include <vector>

// The pixels of a picture as bytes the editor's tools read directly: R, G, B, A per pixel,
// 8 bits each, alpha premultiplied and last, sRGB, rows packed from the top (pixel (x, y)
// starts at byte (y * width + x) * 4). A value: copies share the bytes until one of them
// is changed.
class PixelBuffer
{
public:
    // The pixels of `image`, or nothing when the buffer cannot be allocated.
    static std::optional<PixelBuffer> fromImage(const QImage& image);

    int width() const { return width_; }
    int height() const { return height_; }
    const QByteArray& data() const { return data_; }

    // An image over the same bytes, without copying them; it stays valid however this
    // buffer changes later, since a change then copies the bytes first.
    QImage toImage() const;

    // Red, green and blue of pixel (x, y) from 0 to 1, the coordinates clamped into the
    // picture; alpha is not read.
    std::array<double, 3> sample(int x, int y) const;
    // The colour at `point`, its coordinates truncated toward zero; alpha 1.
    RGBA color(const QPointF& point) const;
    // The background around a text line: the per-channel median of samples along the
    // four edges of `rect`, at most 80 + 80 + 24 + 24 of them.
    RGBA borderColor(const QRectF& rect) const;
    // The colour of the text inside `rect` on `background`: the mean of the grid samples
    // that differ from it clearly, or near-black or white by the background's luminance
    // when fewer than three do.
    RGBA textColor(const QRectF& rect, const RGBA& background) const;
    // Paints over `rect` with a Coons patch stretched between the pixels just outside its
    // four sides, so that an object disappears into its surroundings; their transparency
    // is stretched the same way, so a hole in a transparent surround stays transparent. The
    // rectangle is kept one pixel inside the picture; one of 2 pixels or less in either direction
    // changes nothing.
    void fill(const QRectF& rect);

private:
    PixelBuffer(int width, int height, QByteArray data);
    // `sample` with the pixel's alpha as its fourth value.
    std::array<double, 4> sampleWithAlpha(int x, int y) const;

    int width_ = 0;
    int height_ = 0;
    QByteArray data_;
};

// The element at index size / 2 of the sorted values (the upper middle for an even
// count); 0 for none.
double median(std::vector<double> values);
