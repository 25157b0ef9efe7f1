#pragma once

#include "media/WorkerLoop.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// The desktop's sound as it plays: the monitor of the default output, read through the
// sound server (PulseAudio, or PipeWire speaking its protocol) by FFmpeg's "pulse" input,
// as interleaved stereo float samples at 48 kHz, on a thread of its own.
class DesktopSoundReader
{
public:
    static constexpr int kSampleRate = 48000;
    // Called on the reader's thread with `count` samples per channel, as they arrive.
    using Sink = std::function<void(const float* samples, int count)>;

    // Nothing, with the reason in `error`, when the sound server cannot be reached.
    static std::unique_ptr<DesktopSoundReader> start(Sink sink, std::string* error);
    // Stops reading; the sink is not called after this returns.
    ~DesktopSoundReader();

private:
    struct Handles;
    DesktopSoundReader(std::unique_ptr<Handles> handles, Sink sink);
    // Reads one fragment and hands it to the sink; entered and left with the lock held.
    bool readOne(std::unique_lock<std::mutex>& lock);

    std::unique_ptr<Handles> h_;
    Sink sink_;
    std::vector<float> samples_;
    // Last, so that it stops before anything it uses goes.
    WorkerLoop loop_;
};
