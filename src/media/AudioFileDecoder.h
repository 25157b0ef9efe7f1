#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

class Resampler;

// Reads the first audio stream of any file FFmpeg opens, as float samples at a rate and
// channel count of the caller's choice (several channels interleaved), block by block.
class AudioFileDecoder
{
public:
    // `channels` 1 mixes down to mono, 2 gives stereo.
    static std::unique_ptr<AudioFileDecoder> open(
        const std::filesystem::path& path, int sampleRate, int channels = 1);
    ~AudioFileDecoder();

    // Samples are timed from the start of the file's timeline, which a movie's picture
    // stream may set (see timelineOrigin): sound that starts after the picture begins
    // with silence until its first sample is due, and a hole in the sound's times is
    // filled with silence.

    // The stream's end as the container states it, in seconds from the start of the
    // file; negative when unknown.
    double duration() const { return duration_; }
    // Reads up to `count` frames; 0 at the end, −1 on a decoding error.
    int64_t read(float* out, int64_t count);
    // Moves to `seconds` from the start; the next read begins there, to the sample.
    bool seek(double seconds);

private:
    struct Handles;
    explicit AudioFileDecoder(
        std::unique_ptr<Handles> handles, int rate, int channels, double duration);
    bool decodeMore();

    std::unique_ptr<Handles> h_;
    int rate_;
    int channels_;
    double duration_;

    std::vector<float> pending_;
    size_t pendingAt_ = 0;
    bool ended_ = false;
    bool failed_ = false;
    // After a seek: the time wanted, until the first decoded frame says how much of it
    // to skip; then the samples still to skip.
    double seekTo_ = -1;
    int64_t skip_ = 0;
    // Silence still to give before the next decoded samples: sound that starts late, or a
    // hole in the sound's times.
    int64_t silence_ = 0;
    // Where the samples decoded so far end, in seconds on the file's timeline; negative
    // when unknown.
    double soundEnd_ = -1;
};
