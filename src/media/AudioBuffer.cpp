#include "media/AudioBuffer.h"

#include <cstring>

AudioBuffer AudioBuffer::zeros(const AudioFormat& format, int64_t frames)
{
    AudioBuffer buffer;
    buffer.format = format;
    buffer.frames = frames;
    const int perFrame = format.bytesPerSample() * (format.interleaved ? format.channels : 1);
    buffer.planes.assign(format.planeCount(), std::vector<uint8_t>(size_t(frames) * perFrame, 0));
    return buffer;
}

AudioBuffer AudioBuffer::monoFloat(int sampleRate, const std::vector<float>& samples)
{
    AudioBuffer buffer = zeros(AudioFormat::monoFloat(sampleRate), int64_t(samples.size()));
    if (!samples.empty())
        std::memcpy(buffer.floats(), samples.data(), samples.size() * sizeof(float));
    return buffer;
}

void AudioBuffer::truncate(int64_t count)
{
    const int perFrame = format.bytesPerSample() * (format.interleaved ? format.channels : 1);
    for (auto& plane : planes)
        plane.resize(size_t(count) * perFrame);
    frames = count;
}
