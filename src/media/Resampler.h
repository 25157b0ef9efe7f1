#pragma once

#include "media/AudioBuffer.h"

#include <memory>
#include <optional>

struct SwrContext;

namespace vx
{

// Converts PCM between formats: sample type, layout, rate and channel count (several
// channels are mixed down to one). It keeps the filter state between calls, so a stream
// fed buffer by buffer comes out continuous.
class Resampler
{
public:
    static std::unique_ptr<Resampler> create(const AudioFormat& from, const AudioFormat& to);
    ~Resampler();

    const AudioFormat& input() const { return m_from; }
    // Converts one buffer into at most `capacity` frames; what the filter holds back comes
    // out with later buffers. Nothing when the conversion fails.
    std::optional<AudioBuffer> convert(const AudioBuffer& in, int64_t capacity);

private:
    Resampler(const AudioFormat& from, const AudioFormat& to, SwrContext* swr);
    AudioFormat m_from;
    AudioFormat m_to;
    SwrContext* m_swr;
};

} // namespace vx
