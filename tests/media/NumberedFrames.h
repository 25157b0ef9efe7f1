#pragma once

#include "ClipFixture.h"

#include <QImage>

namespace test
{

constexpr int kNumberedFps = 30;

// A clip whose pictures show their frame numbers, a key frame every two seconds, with
// B-frames so that pictures leave the decoder in another order than they enter it.
inline ClipSpec numberedClip(double seconds)
{
    return {.seconds = seconds,
        .width = 240,
        .height = 96,
        .fps = kNumberedFps,
        .sound = Sound::none,
        .keyInterval = 2 * kNumberedFps,
        .bFrames = 2,
        .indexPattern = true};
}

// The frame number painted into a picture of such a clip, at any size.
inline int frameNumber(const QImage& image)
{
    int index = 0;
    const int y = image.height() / 2;
    for (int b = 0; b < kIndexBits; ++b) {
        const int x = (2 * b + 1) * image.width() / (2 * kIndexBits);
        index = index * 2 + (qGray(image.pixel(x, y)) > 128 ? 1 : 0);
    }
    return index;
}

} // namespace test
