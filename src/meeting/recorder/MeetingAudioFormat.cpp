#include "meeting/recorder/MeetingAudioFormat.h"

#include "media/Resampler.h"

#include <cstring>

namespace MeetingAudio
{

std::optional<vx::AudioBuffer> monoFloatCopy(const vx::AudioBuffer& buffer)
{
    if (buffer.frames <= 0 || buffer.planes.empty())
        return std::nullopt;
    const auto target = vx::AudioFormat::monoFloat(buffer.format.sampleRate);
    const auto& f = buffer.format;
    if (f.type == vx::SampleType::float32 && (!f.interleaved || f.channels == 1)) {
        auto copy = vx::AudioBuffer::zeros(target, buffer.frames);
        std::memcpy(copy.planes[0].data(), buffer.planes[0].data(), copy.planes[0].size());
        return copy;
    }
    auto converter = vx::Resampler::create(f, target);
    if (!converter)
        return std::nullopt;
    auto copy = converter->convert(buffer, buffer.frames);
    if (!copy || copy->frames == 0)
        return std::nullopt;
    return copy;
}

} // namespace MeetingAudio
