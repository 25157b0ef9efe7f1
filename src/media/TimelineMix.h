#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class AudioFileDecoder;

// Several mono sound files laid on one timeline, each from its own start time, added into
// one mono stream at kRate. Every file is read from the same timeline position, so the
// files stay sample-aligned however the stream is read; before a file begins and after it
// ends it contributes silence. The stream ends at a fixed length, whatever the files hold.
class TimelineMix
{
public:
    static constexpr int kRate = 48000;

    struct Source {
        // Opened at kRate, mono.
        std::unique_ptr<AudioFileDecoder> decoder;
        // Timeline seconds at which the file's first sample sounds.
        double offset = 0;
    };

    TimelineMix(std::vector<Source> sources, double length);
    ~TimelineMix();

    // Moves to `seconds` on the timeline (clamped into it); the next render starts there.
    void seek(double seconds);
    // Writes up to `frames` frames; fewer only where the timeline ends, 0 after its end.
    int64_t render(float* out, int64_t frames);
    // Timeline frame of the next rendered sample.
    int64_t position() const { return position_; }
    int64_t lengthFrames() const { return length_; }

private:
    struct Placed;
    std::vector<Placed> sources_;
    int64_t length_;
    int64_t position_ = 0;
    std::vector<float> scratch_;
};
