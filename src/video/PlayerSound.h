#pragma once

// The sound that goes with a player's pictures. It follows the player's clock: the player
// tells it where to start, at what rate, and when to stop.
class PlayerSound
{
public:
    virtual ~PlayerSound() = default;
    // Starts (or restarts) playing from `seconds` at `rate`.
    virtual void start(double seconds, double rate) = 0;
    virtual void stop() = 0;
    virtual void setVolume(float volume) = 0;
};
