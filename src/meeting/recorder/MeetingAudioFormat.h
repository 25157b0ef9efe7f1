#pragma once

#include "media/AudioBuffer.h"

#include <optional>

namespace MeetingAudio
{
// Every buffer the channel pipelines write, transcribe and meter: 32-bit float, 48 kHz,
// mono.
constexpr int sampleRate = 48000;
inline AudioFormat format()
{
    return AudioFormat::monoFloat(sampleRate);
}

// The channel files: 16-bit mono at 24 kHz.
constexpr int fileSampleRate = 24000;

// An independent mono float copy of a captured buffer at its own rate, so the capture
// may reuse its buffer at once. A float non-interleaved buffer gives its first channel;
// other layouts are mixed down. Nothing for an empty buffer or a failed conversion.
std::optional<AudioBuffer> monoFloatCopy(const AudioBuffer& buffer);
} // namespace MeetingAudio
