#pragma once

#include "media/WorkerLoop.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// When the samples of a live source were heard. The sound server says when the first
// sample of each block was heard (the block's capture time, its latency taken into
// account), but that word is off while a stream starts: its clock runs from the moment
// the stream opened, however much later the first sound comes, so the first second or so
// comes out early, by up to that wait. Each block also bounds its own time: a block that
// was waited for left the server as soon as its last sample was rendered, and a sample is
// heard no sooner than it is rendered, so its first sample was heard at least its length
// before it arrived. The samples of a stream follow each other without a break, so they
// all share one origin: the time at which the stream's first sample would have been
// heard. The blocks of the first kSettleNs are held until the server's word has settled;
// then they are all placed from the origin that the blocks after kTrustAfterNs agree on,
// and each later block is placed at once. The origin follows the blocks of the last
// kWindowNs when they agree on one more than kRetimeNs away: the source paused, or the
// server's timing moved.
class SoundClock
{
public:
    static constexpr int64_t kSettleNs = 1200000000;
    static constexpr int64_t kTrustAfterNs = 700000000;
    static constexpr int64_t kWindowNs = 500000000;
    static constexpr int64_t kRetimeNs = 40000000;

    explicit SoundClock(int sampleRate)
        : rate_(sampleRate)
    {
    }
    // A block of `count` samples that arrived at `arrivedNs` (steady-clock nanoseconds),
    // whose first sample the server says was heard at `serverNs` (negative when it says
    // nothing); `waited` when the reader waited for it, rather than finding it queued.
    void add(int count, int64_t arrivedNs, int64_t serverNs, bool waited);
    // When the first samples of the blocks that can be placed now were heard, oldest first,
    // one for each block added and not yet taken.
    std::vector<int64_t> take();
    // The same for every block not yet taken, settled or not: the stream ends.
    std::vector<int64_t> takeAll();

private:
    int64_t samplesNs(int64_t samples) const { return samples * 1000000000 / rate_; }
    // The origin that the blocks from `from` on agree on: their median.
    int64_t agreedOrigin(size_t from) const;

    struct Block {
        int64_t arrivedNs;
        int64_t first;
        int64_t origin;
    };
    int rate_;
    // Samples so far.
    int64_t position_ = 0;
    // Every block since the start while unsettled; afterwards, those of the last kWindowNs.
    std::vector<Block> blocks_;
    // The blocks not yet taken, and the origin once settled.
    size_t untaken_ = 0;
    std::optional<int64_t> origin_;
};

// The desktop's sound as it plays: the monitor of the default output, read through the
// sound server (PulseAudio, or PipeWire speaking its protocol) by FFmpeg's "pulse" input,
// as interleaved stereo float samples at 48 kHz, on a thread of its own.
class DesktopSoundReader
{
public:
    static constexpr int kSampleRate = 48000;
    // Called on the reader's thread with `count` samples per channel and the steady-clock
    // time (nanoseconds) at which the first of them was heard (SoundClock), in order; the
    // first second or so only once the server's timing has settled.
    using Sink = std::function<void(const float* samples, int count, int64_t playedNs)>;

    // Nothing, with the reason in `error`, when the sound server cannot be reached.
    static std::unique_ptr<DesktopSoundReader> start(Sink sink, std::string* error);
    // Stops reading and hands the blocks still held to the sink, on the calling thread.
    void finish();
    // Stops reading; the sink is not called after this returns.
    ~DesktopSoundReader();

private:
    struct Handles;
    DesktopSoundReader(std::unique_ptr<Handles> handles, Sink sink);
    // Reads one fragment and hands it to the sink; entered and left with the lock held.
    bool readOne(std::unique_lock<std::mutex>& lock);

    std::unique_ptr<Handles> h_;
    Sink sink_;
    // The blocks read and not yet handed on, oldest first; reader's thread only.
    std::deque<std::vector<float>> held_;
    SoundClock clock_{kSampleRate};
    // Hands on the oldest held blocks, one for each time.
    void handOn(const std::vector<int64_t>& heardNs);
    // Last, so that it stops before anything it uses goes.
    WorkerLoop loop_;
};
