#pragma once

#include <memory>
#include <vector>

// Changes the speed of sound without changing its pitch (FFmpeg's atempo filter), for
// interleaved float samples. Speeds beyond one filter's reach are split over a chain.
class TempoFilter
{
public:
    // Nothing for a speed that is not a positive number or a graph FFmpeg refuses.
    static std::unique_ptr<TempoFilter> create(int sampleRate, int channels, double tempo);
    ~TempoFilter();

    double tempo() const { return tempo_; }
    // Feeds `frames` frames and appends to `out` whatever the filter lets out so far.
    bool push(const float* samples, int frames, std::vector<float>& out);
    // Lets out the rest at the end of the sound.
    bool flush(std::vector<float>& out);

private:
    struct Graph;
    TempoFilter(std::unique_ptr<Graph> graph, int channels, double tempo);
    bool drain(std::vector<float>& out);

    std::unique_ptr<Graph> g_;
    int channels_;
    double tempo_;
};
