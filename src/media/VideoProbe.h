#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

// What the editor needs to know about a movie before it can show it.
struct VideoInfo {
    // Seconds; 0 when the file does not say or says something that is not a length.
    double duration = 0;
    // The picture as it is shown, after its display rotation; 0 × 0 without a picture.
    int width = 0;
    int height = 0;
    // The picture as it is stored.
    int codedWidth = 0;
    int codedHeight = 0;
    // Degrees the stored picture is turned clockwise for display.
    int rotation = 0;
    // Frames per second the picture stream declares; 0 when it declares none.
    double frameRate = 0;
    bool hasVideo = false;
    bool hasAudio = false;
    // Bits a second of the sound; 0 when the file does not say.
    int64_t soundBitRate = 0;
    // Where the pictures stop when the file was cut short of what its index promises (a
    // copy that broke off, a full disk): seconds of pictures there really are. Nothing when
    // every picture the index names is in the file.
    std::optional<double> cutAt;
};

// Nothing when the file cannot be opened as a movie at all.
std::optional<VideoInfo> probeVideo(const std::filesystem::path& path);
