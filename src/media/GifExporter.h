#pragma once

#include <filesystem>
#include <functional>

namespace vx
{

// Writes the picture of `source` as a GIF that repeats for ever: `fps` frames a second
// from time 0 (duration × fps of them, at least one), shown as the movie is shown (turned
// by its display rotation), scaled down to fit inside maxSide × maxSide, with one palette
// made for the whole clip. Written under a temporary name beside the destination and moved
// into place only when complete. `progress` gets (i + 1) / frame count after frame i, on
// the calling thread.
bool exportGif(const std::filesystem::path& source, const std::filesystem::path& destination,
    double fps, int maxSide, const std::function<void(double)>& progress = {});

} // namespace vx
