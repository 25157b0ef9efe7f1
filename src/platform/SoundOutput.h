#pragma once

#include <cstdint>
#include <functional>
#include <memory>

// Sound for the default output device: interleaved stereo float at kRate, pulled on the
// sound server's own thread, so a busy GUI thread never leaves the device without sound.
// Each restart() begins a stream of its own, dropping what the last one still held, and
// played() says how much of the current stream the device has played: the clock a
// picture shown with the sound follows.
class SoundOutput
{
public:
    static constexpr int kRate = 48000;
    static constexpr int kChannels = 2;
    // Fills `frames` frames that follow frame `at` of the current stream; on the sound
    // server's thread.
    using Fill = std::function<void(float* out, int frames, int64_t at)>;

    virtual ~SoundOutput() = default;
    // Begins a new stream. `beforeStart` runs while no fill runs, of the old stream or the
    // new one. False when the server refuses the stream.
    virtual bool restart(const std::function<void()>& beforeStart) = 0;
    // Ends the stream; no fill runs after it returns.
    virtual void stop() = 0;
    virtual bool streaming() const = 0;
    // Frames of the current stream that the device has played (interpolated between the
    // server's reports); 0 until its first sample is heard.
    virtual int64_t played() const = 0;

    // Connects to the sound server, a short round trip to a local one; nothing when no
    // server answers.
    static std::unique_ptr<SoundOutput> create(Fill fill);
};
