#pragma once

#include "meeting/recorder/WallClock.h"

#include <atomic>

// A wall clock that moves only when the test says so.
class FakeWallClock : public WallClock
{
public:
    double now() const override { return now_.load(); }
    void advance(double seconds) { now_ = now_.load() + seconds; }

private:
    std::atomic<double> now_{1000};
};
