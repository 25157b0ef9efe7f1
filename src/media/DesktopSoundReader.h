#pragma once

#include "media/WorkerLoop.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct AVPacket;

// The desktop's sound as it plays: the monitor of the default output, read through the
// sound server (PulseAudio, or PipeWire speaking its protocol) by FFmpeg's "pulse" input,
// as interleaved stereo float samples at 48 kHz, on a thread of its own.
class DesktopSoundReader
{
public:
    static constexpr int kSampleRate = 48000;
    // Called on the reader's thread with `count` samples per channel, as they arrive, and
    // the steady-clock time (nanoseconds) at which the first of them played. The server
    // may hand over sound in bursts (a sink that nothing else plays to renders ahead by
    // up to seconds), so that time comes from the server's own account of how long the
    // samples waited, never from when they arrived.
    using Sink = std::function<void(const float* samples, int count, int64_t playedNs)>;

    // Nothing, with the reason in `error`, when the sound server cannot be reached.
    static std::unique_ptr<DesktopSoundReader> start(Sink sink, std::string* error);
    // Stops reading; the sink is not called after this returns.
    ~DesktopSoundReader();

private:
    struct Handles;
    DesktopSoundReader(std::unique_ptr<Handles> handles, Sink sink);
    // Reads one fragment and hands it to the sink; entered and left with the lock held.
    bool readOne(std::unique_lock<std::mutex>& lock);
    // When the first of the `count` samples in `packet` played, on the steady clock.
    int64_t playedNs(const AVPacket* packet, int count) const;

    std::unique_ptr<Handles> h_;
    Sink sink_;
    std::vector<float> samples_;
    // Last, so that it stops before anything it uses goes.
    WorkerLoop loop_;
};
