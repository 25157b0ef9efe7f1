#pragma once

#include "media/FileFailure.h"

#include <filesystem>
#include <functional>

// Writes the picture of `source` as a GIF that repeats for ever: `fps` frames a second
// from time 0 (duration × fps of them, at least one), shown as the movie is shown (turned
// by its display rotation), scaled down to fit inside maxSide × maxSide, with one palette
// made for the whole clip. The clip is read twice: once to make the palette, once to write
// the frames with it, so memory stays the same whatever the clip's length. Written under a
// temporary name beside the destination and moved into place only when complete.
// `progress` gets, on the calling thread, half the share of the clip read after each
// picture of the first reading, then 0.5 + (i + 1) / (2 × frame count) after frame i.
// When `stopped` answers true, after a picture, the work ends there, false, with nothing
// left behind. On a failure `why` (when given) tells the error number of a refused write
// and whether the stop ended the work.
bool exportGif(const std::filesystem::path& source, const std::filesystem::path& destination,
    double fps, int maxSide, const std::function<void(double)>& progress = {},
    const std::function<bool()>& stopped = {}, FileFailure* why = nullptr);
