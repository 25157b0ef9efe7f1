#pragma once

#include "meeting/library/Meeting.h"

#include <QMap>
#include <QObject>
#include <functional>
#include <memory>
#include <set>
#include <utility>
#include <vector>

class ChannelPipeline;
class LiveTranscriber;
class QTimer;
class SystemAudioCapture;

// The steps of a recording's stop, one after the other, none blocking the GUI thread:
// the computer's sound stream, then each channel's queued audio and its transcriber's last
// words, then (after one turn of the event loop, when every piece posted meanwhile has
// arrived) the caller's own settling, then each channel's file. Each wait has a bound: a
// capture, transcriber or pipeline that has not answered by then is left behind and the
// stop goes on, so a hung worker can neither keep the recorder stopping nor lose the
// meeting. GUI thread only.
class StopSequence : public QObject
{
public:
    // How long each wait may take, in milliseconds.
    struct Timeouts {
        int stream = 3000;
        int drain = 2000;
        int finish = 5000;
        int close = 2000;
    };
    using Pipelines = std::vector<std::pair<MeetingChannel, std::shared_ptr<ChannelPipeline>>>;
    using Late = std::set<const ChannelPipeline*>;

    struct Parts {
        std::shared_ptr<SystemAudioCapture> system;
        Pipelines pipelines;
        QMap<MeetingChannel, std::shared_ptr<LiveTranscriber>> transcribers;
    };
    struct Hooks {
        // The captures have stopped (or were left behind): no sound after this moment.
        std::function<void()> captured;
        // Every channel has said its last words; the files are still open.
        std::function<void()> settle;
        // The files are closed, or left behind: `late` holds the pipelines that missed a
        // bound. Nothing of the sequence runs after this.
        std::function<void(const Late& late)> done;
    };

    StopSequence(Timeouts timeouts, Parts parts, Hooks hooks, QObject* parent = nullptr);
    void run();

    const Late& late() const { return late_; }
    // Gives up the sequence's hold on what it stopped and returns the pipelines: a
    // pipeline left behind must lose its last reference in release(), not here.
    Pipelines handOver();

    // Lets go of pipelines; one in `stuck` may never end, and destroying it waits for its
    // thread, so its last reference goes on a thread of its own, after which `afterStuck`
    // runs on the GUI thread while `receiver` lives.
    static void release(std::vector<std::shared_ptr<ChannelPipeline>> pipelines, const Late& stuck,
        QObject* receiver = nullptr, std::function<void()> afterStuck = {});

private:
    // Starts `operation`, which calls the function it is given once done (from any
    // thread), then runs `next` with whether it was done in time: at the latest `ms`
    // later, whatever the operation does.
    void boundedWait(int ms, std::function<void(std::function<void()>)> operation,
        std::function<void(bool inTime)> next);
    void endWait(int token, bool inTime);
    // A wait's operation that runs `work` on a thread of its own and then reports.
    std::function<void(std::function<void()>)> inOwnThread(std::function<void()> work);

    void stopStream();
    void drainPipeline(size_t index);
    void finishTranscriber(size_t index);
    void settle();
    void closePipeline(size_t index);

    Timeouts timeouts_;
    Parts parts_;
    Hooks hooks_;
    Late late_;
    // The current wait: its number, its bound and what follows it.
    int waitToken_ = 0;
    QTimer* waitTimer_ = nullptr;
    std::function<void(bool)> waitNext_;
};
