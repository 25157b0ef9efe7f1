#pragma once

#include "meeting/recorder/WallClock.h"

#include <atomic>

// A wall clock that moves only when the test says so.
class FakeWallClock : public WallClock
{
public:
    double now() const override { return m_now.load(); }
    void advance(double seconds) { m_now = m_now.load() + seconds; }

private:
    std::atomic<double> m_now{1000};
};
