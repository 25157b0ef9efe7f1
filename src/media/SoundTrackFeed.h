#pragma once

#include "media/WorkerLoop.h"

#include <QObject>
#include <atomic>
#include <deque>
#include <filesystem>
#include <memory>

class AudioFileDecoder;
class TempoFilter;

// The sound of one file for a player, decoded ahead on a thread of its own into a short
// bounded buffer that the audio output drains: from a given time, at a given speed with
// the pitch kept, and for background music over and over from the start. Mono float at
// kRate.
class SoundTrackFeed
{
public:
    static constexpr int kRate = 48000;
    // A second ahead; the thread waits when it is full. A start drops what is held, so
    // this costs no delay, and a machine busy on every core may leave the thread without
    // a turn for a few hundred milliseconds without the output running dry.
    static constexpr int kBufferFrames = kRate;

    // Nothing when the file has no sound that can be decoded.
    static std::unique_ptr<SoundTrackFeed> open(const std::filesystem::path& path, bool loop);
    ~SoundTrackFeed();

    double duration() const { return duration_; }
    // Plays from `seconds` at `tempo`, dropping whatever was buffered.
    void start(double seconds, double tempo);
    void stop();
    bool active() const;
    // Up to `frames` frames of sound for the output, fewer when nothing more is ready.
    int take(float* out, int frames);
    // The file time of the next sample take() gives.
    double position() const;
    std::atomic<float> volume{1.0f};
    // Waits until `frames` frames are ready or the sound has ended; for tests.
    bool waitReady(int frames, int timeoutMs) const;

private:
    SoundTrackFeed(std::unique_ptr<AudioFileDecoder> decoder, bool loop);
    // One block decoded ahead, on the feed's thread; entered and left with the lock held.
    bool fill(std::unique_lock<std::mutex>& lock);

    std::unique_ptr<AudioFileDecoder> decoder_;
    const bool loop_;
    double duration_ = 0;
    std::deque<float> buffer_;
    bool active_ = false;
    bool ended_ = false;
    quint64 generation_ = 0;
    double from_ = 0;
    double tempo_ = 1;
    // File seconds of the buffer's first sample.
    double position_ = 0;
    // The feed's thread only: the start it is serving and its tempo filter.
    quint64 served_ = 0;
    std::unique_ptr<TempoFilter> tempoFilter_;
    // Last, so that it stops before anything it uses goes.
    WorkerLoop worker_;
};
