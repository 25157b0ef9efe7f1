#pragma once

#include <optional>

// The sound that goes with a player's pictures: the player tells it where to start, at what
// rate, and when to stop, and follows what of it is heard when it can tell.
class PlayerSound
{
public:
    virtual ~PlayerSound() = default;
    // Starts (or restarts) playing from `seconds` at `rate`.
    virtual void start(double seconds, double rate) = 0;
    virtual void stop() = 0;
    virtual void setVolume(float volume) = 0;
    // Whether the sound keeps a clock of its own (it plays on a device that says what it
    // has played), which the player's picture then follows.
    virtual bool hasClock() const { return false; }
    // Where the sound heard now is, in file seconds; nothing until the first sound since
    // the last start() is heard.
    virtual std::optional<double> heard() const { return std::nullopt; }
};
