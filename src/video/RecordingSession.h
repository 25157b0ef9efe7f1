#pragma once

#include <QList>
#include <QObject>
#include <QRect>
#include <QString>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

class ScreenGrabber;

class DesktopSoundReader;
class ScreenVideoWriter;

// The slots of 1/60 s, counted from the first picture, that the pictures of a recording
// take by the steady-clock time at which each was grabbed, so that the movie keeps the
// length of the recording however late the grabs come. A picture takes the next slot
// while the grabs trail the clock by at most kCatchUpFrames (the next grab then follows at
// once, so a short delay costs no picture); further behind, it takes the slot of the
// period it was grabbed in and leaves a gap, in which the previous picture stays on
// screen. A picture grabbed before the slot of the previous one began is dropped.
class FrameSlots
{
public:
    static constexpr int kFrameRate = 60;
    static constexpr int64_t kCatchUpFrames = 3;
    // An unchanged screen is written again after this many slots, so that the movie's
    // fragments keep coming (a kill loses at most the last of them) however still it is.
    static constexpr int64_t kStillFrames = 30;

    // Sets time zero: the moment the recording is said to have begun. The first picture
    // takes slot 0 however late it comes, so that the movie still lasts from then.
    void start(int64_t ns);
    // The slot of a picture grabbed at `ns`, or -1 when it is to be dropped. Without a
    // start, the first picture takes slot 0 and sets time zero.
    int64_t place(int64_t ns);
    // Time zero in steady-clock nanoseconds; -1 before the first picture.
    int64_t zeroNs() const { return zeroNs_; }
    // When the next grab is due; `ns` before the first picture.
    int64_t nextGrabNs(int64_t ns) const;
    // How many slots the movie holds when the recording stops at `ns`: every slot begun
    // by then, and at least one past the last picture.
    int64_t endFrame(int64_t ns) const;
    // Whether the picture of `slot`, `changed` from the picture grabbed before it, is to
    // be written: when it differs from the last picture written, or that one is
    // kStillFrames old. A picture left out costs nothing: the one before stays on screen
    // for its slot.
    bool worthWriting(int64_t slot, bool changed);
    // The picture of `slot` reached the writer.
    void written(int64_t slot)
    {
        written_ = slot;
        unwritten_ = false;
    }

private:
    int64_t zeroNs_ = -1;
    int64_t last_ = -1;
    int64_t written_ = -1;
    // A change since the last picture written.
    bool unwritten_ = false;
};

// The working half of a screen recording, on a thread of its own: grabs the area 60 times
// a second and hands each picture to the writer, which drops what it cannot keep up with.
// Made on the recorder's thread, then moved to the recording thread; everything after
// that is reached through queued calls.
class RecordingSession : public QObject
{
    Q_OBJECT

public:
    using Clock = std::chrono::steady_clock;

    // `area` in the root window's pixels, sides already even.
    RecordingSession(QRect area, QString path, bool sound);
    ~RecordingSession() override;

    // Opens the display, the sound and the file, then starts grabbing; answers with
    // started() or failed(). Without a sound server the recording goes on without sound.
    Q_INVOKABLE void begin();
    // Stops grabbing, finishes the file, which lasts until `stopNs` on the steady clock
    // (now when negative), and answers with ended().
    Q_INVOKABLE void end(qint64 stopNs = -1);
    Q_INVOKABLE void setHiddenWindows(const QList<quint32>& windows);

signals:
    void started();
    void failed(const QString& reason);
    // Time zero of the video: the moment the recording began, just before started().
    void firstFrame(qint64 steadyNs);
    // A write of the file was refused (a full disk): nothing more is recorded, and the
    // recording is best stopped at once.
    void writeFailed();
    // `error` is empty when the file is complete at its destination. After a refused
    // write, `osError` is its error number, and `kept` tells whether what was written is
    // the movie at the destination.
    void ended(const QString& error, int osError, bool kept, qint64 written, qint64 dropped);

private:
    void grabNext();
    // Hands the picture last collected to the writer, or tells it of the rows it changed.
    void writePending();
    // Gives the recording thread back the priority it had before begin().
    void lowerPriority();
    // On the sound thread.
    void takeSound(const float* samples, int count, int64_t playedNs);

    QRect area_;
    QString path_;
    bool sound_;
    // The recording thread's nice level before begin() raised it.
    std::optional<int> priorNice_;
    std::unique_ptr<ScreenGrabber> grabber_;
    std::unique_ptr<ScreenVideoWriter> writer_;
    std::unique_ptr<DesktopSoundReader> soundReader_;
    // What the sound thread reads: the writer while it takes sound, and time zero of the
    // video in steady-clock nanoseconds once the first picture is in (-1 before).
    std::atomic<ScreenVideoWriter*> soundTarget_{nullptr};
    std::atomic<int64_t> zeroNs_{-1};
    QTimer tick_;
    // When the next grab is due; -1 before the first.
    int64_t dueNs_ = -1;
    FrameSlots slots_;
    // The picture last collected, not yet handed to the writer, with its slot and the rows
    // it changed.
    struct Pending {
        const uint8_t* picture = nullptr;
        int64_t slot = -1;
        int firstChanged = 0;
        int endChanged = 0;
    };
    Pending pending_;
    // Where the time of the grabs goes, for the log.
    struct Steps {
        int64_t grabs = 0;
        int64_t unchanged = 0;
        int64_t collectNs = 0;
        int64_t longestCollectNs = 0;
        int64_t submitNs = 0;
        int64_t lastGrabNs = -1;
        int64_t longestPauseNs = 0;
        // How late the grabs began after they were due, and the slots that no picture
        // took (a gap left by a late grab, or a picture dropped as too late).
        int64_t lateNs = 0;
        int64_t longestLateNs = 0;
        int64_t lastSlot = -1;
        int64_t slotsSkipped = 0;
        // The grabbing thread's own times at the start.
        int64_t runningNs = 0;
        int64_t waitingNs = 0;
    };
    Steps steps_;
    QList<quint32> hidden_;
    bool toldFailure_ = false;
};
