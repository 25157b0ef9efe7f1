#pragma once

#include "media/AudioBuffer.h"

// What a channel pipeline feeds its speech engine: meeting-format buffers (48 kHz mono
// float), called on the pipeline's own thread.
class LiveTranscriber
{
public:
    virtual ~LiveTranscriber() = default;
    virtual void feed(const vx::AudioBuffer& buffer) = 0;
};
