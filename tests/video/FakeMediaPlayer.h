#pragma once

#include "video/MediaPlayer.h"

#include <vector>

// A player that only remembers what it was told; tests move its clock with tick().
class FakeMediaPlayer final : public MediaPlayer
{
public:
    bool playing = false;
    double currentRate = 0;
    float volume = 1;
    std::vector<double> exactSeeks;
    std::vector<double> seeks;
    int redraws = 0;

    void play(double rate) override
    {
        playing = true;
        currentRate = rate;
    }
    void pause() override
    {
        playing = false;
        currentRate = 0;
    }
    double rate() const override { return currentRate; }
    void setRate(double rate) override { currentRate = rate; }
    void seekExact(double seconds) override { exactSeeks.push_back(seconds); }
    void seek(double seconds) override { seeks.push_back(seconds); }
    void setVolume(float v) override { volume = v; }
    void redrawFrame() override { ++redraws; }

    void tick(double seconds) { emit ticked(seconds); }
};
