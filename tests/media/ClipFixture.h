#pragma once

#include <filesystem>
#include <vector>

namespace test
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
    // Frames from one key frame to the next; 0 gives one a second.
    int keyInterval = 0;
    // Frames the encoder may reorder (B-frames).
    int bFrames = 0;
    // The picture shows its frame number instead: kIndexBits upright stripes across the
    // width, the leftmost the highest bit, white for 1 and black for 0.
    bool indexPattern = false;
    // Written as the screen recorder writes: an empty header, then a fragment from each
    // key frame on.
    bool fragmented = false;
    // Slices each picture is cut into, as a recording made on several cores is; 0 leaves
    // it to the encoder.
    int slices = 0;
};

constexpr int kIndexBits = 12;

// Writes an H.264 + AAC MP4 whose picture is red above and blue below the middle, with a
// white bar that moves down one line per frame (or the frame number's stripes), and with a 440 Hz
// tone, silence or no sound. False when the file could not be written.
bool writeClip(const std::filesystem::path& path, const ClipSpec& spec);

// The times of the pictures of a file's video stream, from its packets, in order: what
// `ffprobe -show_entries packet=pts_time` lists, without starting a process.
std::vector<double> pictureTimes(const std::filesystem::path& path);

// Writes 16-bit mono WAV at 48 kHz whose samples rise steadily from −0.9 to 0.9 over
// `seconds`, so any sample tells where in the file it came from (see rampTime).
bool writeRampWav(const std::filesystem::path& path, double seconds);
// The time in a ramp file of `seconds` that a sample's value stands for.
inline double rampTime(float sample, double seconds)
{
    return (double(sample) + 0.9) / 1.8 * seconds;
}

} // namespace test
