#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>

// How a picture of a given size and rate is encoded: even sides (rounded down), the
// stream's rate or 30 when it states none, a key frame at least every two seconds and an
// average bit rate of bitsPerPixel per pixel and frame, never below 400 kbit/s, and never
// above `sourceBitRate`, the rate the picture has now, when that is known (above 0): a
// copy made to be smaller has no use for more bits than its source spent.
struct HevcPlan {
    int width = 0;
    int height = 0;
    double frameRate = 0;
    int64_t bitRate = 0;
    int keyInterval = 0;
};
HevcPlan planHevc(
    double width, double height, float frameRate, double bitsPerPixel, int64_t sourceBitRate = 0);

// Re-encodes the picture of `source` with HEVC (x265, tagged "hvc1" for players that want
// it), keeps its display rotation and copies its first sound stream packet for packet.
// The container follows the destination's extension (.mov or .mp4). The file is written
// beside the destination under a temporary name and moved into place only when complete,
// so a failure leaves nothing at the destination. `threads` bounds the encoder's and the
// decoder's threads (0: one per core). `progress` gets the fraction done, on the calling
// thread, before each picture is encoded. When `stopped` answers true, before a picture,
// the work ends there, false, with nothing left behind.
// The copy never comes out larger than its source: when the encoded file is not smaller
// and both are files of one container, the source itself is written to the destination
// and `keptSource` (when given) is set.
bool compressHevc(const std::filesystem::path& source, const std::filesystem::path& destination,
    double bitsPerPixel, const std::function<void(double)>& progress = {}, int threads = 0,
    const std::function<bool()>& stopped = {}, bool* keptSource = nullptr);
