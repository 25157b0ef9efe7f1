#pragma once

#include "media/WorkerLoop.h"

#include <QIODevice>
#include <deque>
#include <memory>
#include <vector>

class TimelineMix;

// A timeline mix as the stream an audio output pulls: stereo float at the mix's rate,
// decoded ahead on a thread of its own into a short bounded buffer. When the decoder falls
// behind, the output gets silence that is not counted, so the position always says how far
// into the timeline the output has really been fed.
class TimelineMixDevice : public QIODevice
{
    Q_OBJECT

public:
    static constexpr int kChannels = 2;
    // A second ahead, so that a decoder kept off the processor for a while on a busy
    // machine still has sound ready (a restart empties it, so seeks are not delayed); the
    // thread waits when it is full.
    static constexpr int64_t kBufferFrames = 48000;

    explicit TimelineMixDevice(std::unique_ptr<TimelineMix> mix, QObject* parent = nullptr);
    ~TimelineMixDevice() override;

    // Drops what was buffered and goes on from `seconds` of the timeline.
    void restart(double seconds);
    // Timeline seconds of the next frame the output will read.
    double position() const;
    // Everything up to the end of the timeline has been read.
    bool finished() const;
    // Waits until `frames` frames are buffered or the mix has ended; for tests.
    bool waitBuffered(int64_t frames, int timeoutMs) const;

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    // One chunk rendered ahead, on the device's thread; entered and left with the lock held.
    bool renderChunk(std::unique_lock<std::mutex>& lock);

    std::unique_ptr<TimelineMix> mix_;
    const int64_t length_;
    std::deque<float> buffer_;
    // The frame of the timeline that the buffer's first sample belongs to.
    int64_t readAt_ = 0;
    // A restart the thread has yet to carry out, in frames; −1 for none.
    int64_t seekTo_ = -1;
    // The thread has rendered up to the timeline's end.
    bool rendered_ = false;
    quint64 generation_ = 0;
    // The device's thread only: the chunk being rendered.
    std::vector<float> chunk_;
    // Last, so that it stops before anything it uses goes.
    WorkerLoop loop_;
};
