#pragma once

#include <QImage>
#include <filesystem>
#include <functional>
#include <vector>

// A strip of `count` pictures of a movie, in time order, as it is shown (turned by its
// display rotation), each scaled to fit inside maxSide × maxSide. Picture i is taken
// from the middle of the i-th of `count` equal slots of `duration` seconds: the key
// frame before that time, or a later frame when the key frame is more than half a slot
// away. A picture that cannot be read is left out, so the strip may be shorter.
// `stopped`, asked before each picture and while decoding towards one, ends the strip early
// with the pictures read so far.
std::vector<QImage> extractThumbnails(const std::filesystem::path& path, double duration, int count,
    int maxSide, const std::function<bool()>& stopped = {});

// The movie's first picture as it is shown, scaled to fit inside `bounds`; null when the
// file has no picture that can be read.
QImage firstFrame(const std::filesystem::path& path, const QSize& bounds);
