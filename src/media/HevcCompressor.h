#pragma once

#include "media/FileFailure.h"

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

// The movie a compressed copy is made for, when `source` is an export of it (the editor's
// first phase) rather than the movie itself: its picture's rate bounds the copy's, and the
// copy is never larger than its file.
struct HevcOriginal {
    std::filesystem::path file;
    // The export changed nothing of the movie but perhaps left its sound out, so the file's
    // own picture stream stands for it, with its sound streams when `sound` is set.
    bool unchanged = false;
    bool sound = true;
};

// Re-encodes the picture of `source` with HEVC (x265, tagged "hvc1" for players that want
// it), keeps its display rotation and copies its first sound stream packet for packet.
// The container follows the destination's extension (.mov or .mp4). The file is written
// beside the destination under a temporary name and moved into place only when complete,
// so a failure leaves nothing at the destination. `threads` bounds the encoder's and the
// decoder's threads (0: one per core). `progress` gets the fraction done, on the calling
// thread, before each picture is encoded. When `stopped` answers true, before a picture,
// the work ends there, false, with nothing left behind.
// The copy is measured against `original`'s file when given, else `source`. When the encoded
// file is not smaller, the streams of a movie already at hand are copied as they are into
// the destination's container instead, and `keptSource` (when given) is set: the original's
// where it is `unchanged`, else `source`'s where that file is no larger than the encoded one.
// On a failure `why` (when given) tells the error number of a refused write and whether the
// stop ended the work.
bool compressHevc(const std::filesystem::path& source, const std::filesystem::path& destination,
    double bitsPerPixel, const std::function<void(double)>& progress = {}, int threads = 0,
    const std::function<bool()>& stopped = {}, bool* keptSource = nullptr,
    const HevcOriginal* original = nullptr, FileFailure* why = nullptr);
