#pragma once

#include "media/AudioBuffer.h"
#include "media/WorkerLoop.h"
#include "meeting/library/Meeting.h"
#include "meeting/recorder/LiveTranscriber.h"
#include "meeting/recorder/MeetingClock.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class CafWriter;
class Resampler;

// One recorded channel: on a thread of its own it starts a clock waiting for sound with its
// first buffer, drops what arrives while the clock stands, brings each captured buffer to 48 kHz
// mono float, silences it while muted, aligns it with the meeting clock (filling gaps with
// silence), writes it to the channel's file, feeds the live transcriber and meters it. Sound the
// file does not take (a full disk) is held in memory, its last `holdSeconds` at most, and written
// ahead of what follows once the file takes it again; what the hold could not keep becomes silence
// in the file, so that everything after it stays at its time, and is reported. Sound still held
// when the channel closes waits for room the same way, until it is written or the program gives
// it up.
class ChannelPipeline
{
public:
    // Buffers waiting beyond this many are dropped: a stalled disk must not let the
    // queue grow without end.
    static constexpr size_t defaultQueueLimit = 64;
    // Ten minutes of sound waiting for the disk: 28.8 MB of a channel's 24 kHz 16-bit file.
    static constexpr double defaultHoldSeconds = 600;

    ChannelPipeline(MeetingChannel channel, std::shared_ptr<MeetingClock> clock,
        std::filesystem::path fileURL, std::shared_ptr<const WallClock> wall = nullptr,
        size_t queueLimit = defaultQueueLimit, double holdSeconds = defaultHoldSeconds);
    // Finishes what is queued, then ends the thread.
    ~ChannelPipeline();

    MeetingChannel channel() const { return channel_; }

    // Set before the first buffer arrives.
    void setTranscriber(std::shared_ptr<LiveTranscriber> transcriber);
    // Called on the pipeline's thread with the highest level (0 … 1) since the last report.
    void setOnLevel(std::function<void(float)> onLevel);
    // Called on the pipeline's thread when the channel's file cannot be made or written (a
    // full disk); the pipeline goes on trying with the buffers that follow. Once per failure:
    // `onWriteResumed` follows when the file takes everything again.
    void setOnWriteFailed(std::function<void()> onWriteFailed);
    void setOnWriteResumed(std::function<void()> onWriteResumed);
    // Called on the pipeline's thread with a stretch of the meeting clock (seconds) whose
    // sound is not in the file: the hold could not keep it until the disk had room, or
    // the channel closed before it did. Once per stretch, when it is known to have ended.
    void setOnSoundLost(std::function<void(double from, double to)> onSoundLost);

    // From the capture's thread: queues a mono float buffer (see MeetingAudio::monoFloatCopy).
    // False when the queue was full and the buffer was dropped.
    bool submit(AudioBuffer buffer);
    // These take effect in order with the buffers queued before them.
    void setMuted(bool muted);
    void setPaused(bool paused);
    // Closes the file after every buffer queued before; nothing is written after it. Sound
    // the file had no room for is written first: the close waits for the room, trying
    // again every `kRoomRetryMs`, until giveUpHeldSound().
    void close();
    static constexpr int kRoomRetryMs = 1000;
    // Whether the channel closed with sound its file had no room for, and waits for room.
    bool holdsSoundAfterClose() const;
    // Called on the pipeline's thread when the close comes to wait for room (true), and
    // when that wait ends, the sound written or given up (false).
    void setOnHoldingAfterClose(std::function<void(bool holding)> onHolding);
    // Lets that sound go (the program is quitting), now or as soon as the close comes to
    // wait for room: the stretch of the meeting clock it covered (seconds), once the close
    // has ended, within `waitMs`. Nothing when no sound was held.
    std::optional<std::pair<double, double>> giveUpHeldSound(int waitMs);
    // The same, for whoever keeps it: it outlives the pipeline, whose last owner may be
    // waiting for it to end.
    struct HeldSound {
        std::optional<std::pair<double, double>> giveUp(int waitMs);
        // Whether the close has ended.
        bool over() const;

        mutable std::mutex lock;
        std::condition_variable wake;
        bool holding = false;
        bool givenUp = false;
        bool closeEnded = false;
        std::optional<std::pair<double, double>> lost;
    };
    std::shared_ptr<HeldSound> heldSound() const { return heldSound_; }
    // Blocks until everything queued so far has been handled.
    void waitIdle();
    // Runs `block` on the pipeline's thread once everything queued before it is handled;
    // how a caller that must not block learns that the queue has been worked off.
    void whenQueueDone(std::function<void()> block);

    // Meeting-clock time of the file's first frame, once the first buffer got through.
    std::optional<double> startOffset() const;
    // Meeting-format frames written and fed so far, silence included. Read after waitIdle().
    int64_t framesFed() const { return framesFed_.load(); }

private:
    void post(std::function<void()> task, bool isBuffer);
    // Runs the next task queued; entered and left with the loop's lock held.
    bool runNext(std::unique_lock<std::mutex>& lock);
    void append(const AudioBuffer& buffer);
    std::optional<AudioBuffer> toMeetingFormat(const AudioBuffer& buffer);
    void writeAndFeed(const AudioBuffer& buffer);
    // Adds file-rate samples, as the file stores them, to the hold.
    void hold(const int16_t* samples, int64_t count);
    // Drops the oldest of the hold beyond its limit, once the file did not take it.
    void trimHold();
    // Writes what the hold has, silence for what it dropped first; false when the file
    // did not take all of it.
    bool writeHeld();
    // Tells the stretch lost since lostFrom_, up to file frame `end`; that stretch.
    std::optional<std::pair<double, double>> reportLost(int64_t end);
    // After a close that could not write all of the held sound: tries again until it is
    // written or given up.
    void waitForRoom();
    void feedTranscriber(const AudioBuffer& buffer);
    void meter(const AudioBuffer& buffer);

    const MeetingChannel channel_;
    const std::shared_ptr<MeetingClock> clock_;
    const std::filesystem::path fileURL_;
    const std::shared_ptr<const WallClock> wall_;
    const size_t queueLimit_;
    const int64_t holdLimit_;

    // Only on the pipeline's thread:
    std::unique_ptr<CafWriter> file_;
    std::function<void()> onWriteFailed_;
    std::function<void()> onWriteResumed_;
    std::function<void(double, double)> onSoundLost_;
    std::function<void(bool)> onHolding_;
    bool writeFailed_ = false;
    // File-rate samples not in the file yet, as the file stores them, and how many were
    // dropped ahead of them; frames in the file so far, silence for dropped ones included.
    std::deque<int16_t> held_;
    int64_t dropped_ = 0;
    int64_t fileFrames_ = 0;
    // Where in the file the stretch being lost begins.
    std::optional<int64_t> lostFrom_;
    std::unique_ptr<Resampler> fileConverter_;
    std::unique_ptr<Resampler> converter_;
    std::atomic<int64_t> framesFed_{0};
    bool muted_ = false;
    bool paused_ = false;
    bool closed_ = false;
    double lastLevelReport_ = 0;
    float speechPeak_ = 0.05f;
    float peak_ = 0;
    std::shared_ptr<LiveTranscriber> transcriber_;
    std::function<void(float)> onLevel_;

    mutable std::mutex offsetLock_;
    std::optional<double> startOffset_;

    // Sound held past the close, between the pipeline's thread and whoever gives it up.
    const std::shared_ptr<HeldSound> heldSound_ = std::make_shared<HeldSound>();

    // Under the loop's lock.
    std::deque<std::pair<std::function<void()>, bool>> queue_;
    size_t queuedBuffers_ = 0;
    bool busy_ = false;
    // Last, so that it stops before anything it uses goes.
    WorkerLoop loop_;
};
