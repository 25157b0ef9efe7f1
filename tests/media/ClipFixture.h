#pragma once

#include <filesystem>

namespace vx::test
{

enum class Sound { none, silence, tone };

struct ClipSpec {
    double seconds = 2;
    int width = 320;
    int height = 240;
    int fps = 30;
    // Clockwise degrees the picture is to be shown turned, written as a display matrix.
    int rotation = 0;
    Sound sound = Sound::tone;
};

// Writes an H.264 + AAC MP4 whose picture is red above and blue below the middle, with a
// white bar that moves down one line per frame, and with a 440 Hz tone, silence or no
// sound. False when the file could not be written.
bool writeClip(const std::filesystem::path& path, const ClipSpec& spec);

} // namespace vx::test
