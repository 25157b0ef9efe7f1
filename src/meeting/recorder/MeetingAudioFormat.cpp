#include "meeting/recorder/MeetingAudioFormat.h"

#include "media/Resampler.h"

#include <cstring>

namespace MeetingAudio
{

std::optional<AudioBuffer> monoFloatCopy(const AudioBuffer& buffer)
{
    if (buffer.frames <= 0 || buffer.planes.empty())
        return std::nullopt;
    const auto target = AudioFormat::monoFloat(buffer.format.sampleRate);
    const auto& f = buffer.format;
    if (f.type == SampleType::float32 && (!f.interleaved || f.channels == 1)) {
        auto copy = AudioBuffer::zeros(target, buffer.frames);
        std::memcpy(copy.planes[0].data(), buffer.planes[0].data(), copy.planes[0].size());
        return copy;
    }
    auto converter = Resampler::create(f, target);
    if (!converter)
        return std::nullopt;
    auto copy = converter->convert(buffer, buffer.frames);
    if (!copy || copy->frames == 0)
        return std::nullopt;
    return copy;
}

} // namespace MeetingAudio
