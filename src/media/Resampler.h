#pragma once

#include "media/AudioBuffer.h"

#include <memory>
#include <optional>

struct AVChannelLayout;
struct SwrContext;

// Converts PCM between formats: sample type, layout, rate and channel count. It keeps the
// filter state between calls, so a stream fed buffer by buffer comes out continuous. The
// one converter of the media code: for buffers of our own formats, and for what a decoder
// gives in whatever format its codec uses.
class Resampler
{
public:
    // Several channels mixed down to one are averaged.
    static std::unique_ptr<Resampler> create(const AudioFormat& from, const AudioFormat& to);
    // From a decoder's frames (an FFmpeg sample format and channel layout) to interleaved
    // float with `channels` channels at `rate`; channels are mixed down with FFmpeg's own
    // weights.
    static std::unique_ptr<Resampler> fromDecoded(
        const AVChannelLayout& layout, int sampleFormat, int sampleRate, int channels, int rate);
    ~Resampler();

    const AudioFormat& input() const { return from_; }
    // Converts one buffer into at most `capacity` frames; what the filter holds back comes
    // out with later buffers. Nothing when the conversion fails, or for a converter made
    // by fromDecoded().
    std::optional<AudioBuffer> convert(const AudioBuffer& in, int64_t capacity);

    // The most frames that converting `frames` more can give, with what is held back.
    int64_t room(int64_t frames) const;
    // Converts `frames` frames from the planes `in` (null: gives out what the filter still
    // holds) into at most `capacity` frames at `out`. The frames given, or −1.
    int64_t convert(
        const uint8_t* const* in, int64_t frames, uint8_t* const* out, int64_t capacity);
    // Forgets what the filter holds, for a jump in the stream.
    void reset();

private:
    Resampler(const AudioFormat& from, const AudioFormat& to, SwrContext* swr, bool ours);
    AudioFormat from_;
    AudioFormat to_;
    SwrContext* swr_;
    // Made from our own formats, so that convert(AudioBuffer) applies.
    bool ours_;
};
