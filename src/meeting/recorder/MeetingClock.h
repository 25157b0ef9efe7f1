#pragma once

#include "meeting/recorder/WallClock.h"

#include <memory>
#include <mutex>
#include <optional>

// The time line of a recording in seconds. It stands still while the recording is
// paused, so paused time does not exist on it. Changed on the GUI thread, read by the
// channel pipelines too; every operation holds the lock throughout, so a reader never
// mixes the fields of two runs.
class MeetingClock
{
public:
    explicit MeetingClock(std::shared_ptr<const WallClock> wall = nullptr);

    // Back to 0 and running.
    void start();
    // Back to 0, standing until startIfWaiting(): a recording's time begins with its first
    // sound, which a sound server may deliver a second or more after the capture opened.
    void startOnSound();
    // Starts a clock that startOnSound() left waiting; nothing otherwise.
    void startIfWaiting();
    // Back to 0 and standing still, until start().
    void reset();
    void pause();
    void resume();
    double elapsed() const;
    bool isRunning() const;

private:
    std::shared_ptr<const WallClock> wall_;
    mutable std::mutex lock_;
    double accumulated_ = 0;
    std::optional<double> runningSince_;
    bool waiting_ = false;
};
