#pragma once

#include <chrono>

// The time of day in seconds, behind an interface so that tests can move it by hand.
class WallClock
{
public:
    virtual ~WallClock() = default;
    virtual double now() const = 0;
};

class SystemWallClock : public WallClock
{
public:
    double now() const override
    {
        using namespace std::chrono;
        return duration<double>(system_clock::now().time_since_epoch()).count();
    }
};
