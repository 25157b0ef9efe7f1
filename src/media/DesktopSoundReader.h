#pragma once

#include "media/WorkerLoop.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// When the samples of a live source played, from when they arrived. A block may arrive
// late (the server started the source late, or the reader was kept waiting and then reads
// what piled up in a burst), never early: the last sample of each block played at the
// latest when the block arrived, so the earliest start of the stream that any block allows
// is the one kept, and the samples follow on from it. A source that stops delivering for a
// while (a pause) leaves every later block late; once all the blocks of half a second came
// more than kPauseNs late, the sound after them is put that much later.
class SoundClock
{
public:
    static constexpr int64_t kPauseNs = 300000000;

    explicit SoundClock(int sampleRate)
        : rate_(sampleRate)
    {
    }
    // The steady-clock time at which the first of `count` samples that arrived at
    // `arrivedNs` played.
    int64_t place(int count, int64_t arrivedNs);

private:
    int64_t samplesNs(int64_t samples) const { return samples * 1000000000 / rate_; }

    int rate_;
    // Samples so far, and when the first of them played.
    int64_t position_ = 0;
    int64_t originNs_ = INT64_MAX;
    // How late the blocks of the half second so far came, at the least.
    int64_t leastLateNs_ = INT64_MAX;
    int64_t windowSamples_ = 0;
};

// The desktop's sound as it plays: the monitor of the default output, read through the
// sound server (PulseAudio, or PipeWire speaking its protocol) by FFmpeg's "pulse" input,
// as interleaved stereo float samples at 48 kHz, on a thread of its own.
class DesktopSoundReader
{
public:
    static constexpr int kSampleRate = 48000;
    // Called on the reader's thread with `count` samples per channel, as they arrive, and
    // the steady-clock time (nanoseconds) at which the first of them played (SoundClock).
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

    std::unique_ptr<Handles> h_;
    Sink sink_;
    std::vector<float> samples_;
    SoundClock clock_{kSampleRate};
    // Last, so that it stops before anything it uses goes.
    WorkerLoop loop_;
};
