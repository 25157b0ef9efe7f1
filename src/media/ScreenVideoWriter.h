#pragma once

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vx
{

// How a screen recording is encoded: H.264 High at the "superfast" speed, a key frame
// every 120 pictures so that exact seeks in the editor decode at most two seconds, and an
// average of 6 bits per pixel and second, never below 6 Mbit/s.
struct ScreenVideoPlan {
    int width = 0;
    int height = 0;
    int frameRate = 60;
    int64_t bitRate = 0;
    int keyInterval = 120;
};
ScreenVideoPlan planScreenVideo(int width, int height);

// Writes a screen recording: BGRX pictures in, an MPEG-4 file (H.264, and AAC when sound
// is asked for) out, with its index at the front so that players start at once. Pictures
// wait in a queue of at most `kQueueDepth`; one that finds the queue full is dropped, so a
// slow encoder costs pictures, never memory. The file is written under a temporary name
// and moved to its destination only by a successful finish().
class ScreenVideoWriter
{
public:
    static constexpr int kQueueDepth = 6;
    static constexpr int kSampleRate = 48000;

    // Nothing, with the reason in `error`, when the file or the encoders cannot be set up.
    // Odd sides are rounded down.
    static std::unique_ptr<ScreenVideoWriter> create(const std::filesystem::path& destination,
        int width, int height, bool sound, std::string* error);
    ~ScreenVideoWriter();

    // One picture of `width` × `height` BGRX pixels (at least, rows of `stride` bytes),
    // shown at `frame` / 60 s. False when it was dropped: the queue was full, or the frame
    // number is not past the last one. Converted on the calling thread, encoded on the
    // writer's own.
    bool submit(const uint8_t* bgrx, int stride, int64_t frame);
    // Interleaved stereo float sound at 48 kHz; `frame` is the picture time at which its
    // first sample plays. Sound before the first picture is left out.
    void submitSound(const float* samples, int count, double seconds);

    // Encodes what is queued, finishes the file and moves it into place. False, with the
    // reason in `error`, when that failed or no picture was ever written (then nothing is
    // left at the destination).
    bool finish(std::string* error);

    int64_t written() const;
    int64_t dropped() const;
    const ScreenVideoPlan& plan() const { return m_plan; }

private:
    struct Handles;
    ScreenVideoWriter(std::unique_ptr<Handles> handles, const ScreenVideoPlan& plan);
    void run();

    std::unique_ptr<Handles> m_h;
    ScreenVideoPlan m_plan;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_closing = false;
    bool m_failed = false;
    int64_t m_written = 0;
    int64_t m_dropped = 0;
    int64_t m_lastFrame = -1;
    std::thread m_thread;
};

} // namespace vx
