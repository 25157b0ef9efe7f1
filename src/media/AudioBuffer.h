#pragma once

#include <cstdint>
#include <vector>

enum class SampleType { float32, int16 };

// The layout of PCM samples: type, rate, channel count and whether the channels are
// interleaved in one plane or kept in one plane each.
struct AudioFormat {
    SampleType type = SampleType::float32;
    int sampleRate = 48000;
    int channels = 1;
    bool interleaved = false;

    bool operator==(const AudioFormat&) const = default;
    int bytesPerSample() const { return type == SampleType::float32 ? 4 : 2; }
    int planeCount() const { return interleaved ? 1 : channels; }
    static AudioFormat monoFloat(int sampleRate)
    {
        return {SampleType::float32, sampleRate, 1, false};
    }
};

// A block of PCM frames that owns its samples.
struct AudioBuffer {
    AudioFormat format;
    int64_t frames = 0;
    std::vector<std::vector<uint8_t>> planes;

    // A buffer of `frames` frames of silence.
    static AudioBuffer zeros(const AudioFormat& format, int64_t frames);
    // A mono float buffer holding `samples`.
    static AudioBuffer monoFloat(int sampleRate, const std::vector<float>& samples);

    // Samples of one plane as floats; only for float32 buffers.
    float* floats(int plane = 0) { return reinterpret_cast<float*>(planes[plane].data()); }
    const float* floats(int plane = 0) const
    {
        return reinterpret_cast<const float*>(planes[plane].data());
    }
    // Drops frames beyond `count` (which must not exceed `frames`).
    void truncate(int64_t count);
};
