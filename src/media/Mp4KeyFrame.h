#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// The first key frame of the picture track of an MP4 or QuickTime file, read from the
// file's own boxes: enough to decode one picture without a demuxer. Plain files (sample
// tables in the header) and fragmented ones (samples described by each fragment) are both
// read. Nothing when the file is not such a movie, has no picture track, keeps its samples
// in a form this reader does not follow (encrypted, compact size tables, other files), or
// when a box is cut short or points outside the file.
struct Mp4KeyFrame {
    // The sample entry's code: "avc1", "hvc1", ...
    std::string codec;
    // The decoder configuration box inside the sample entry ("avcC", "hvcC"), without
    // its header; empty when the entry has none.
    std::vector<uint8_t> config;
    int width = 0;
    int height = 0;
    // Clockwise degrees the picture is shown turned, in quarter turns: the track header's
    // matrix, read as players read it; any other angle counts as 0.
    int rotation = 0;
    // The sample's bytes as stored.
    std::vector<uint8_t> sample;
};

std::optional<Mp4KeyFrame> readMp4KeyFrame(const std::filesystem::path& path);

// Where the last whole fragment of a fragmented MP4 ends: the end of the last media data
// box that follows its fragment's description, both complete. What lies beyond (a
// fragment cut short by a refused write) cannot be decoded. Nothing when the file holds
// no whole fragment.
std::optional<uint64_t> mp4WholeFragmentsEnd(const std::filesystem::path& path);
