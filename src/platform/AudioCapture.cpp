#include "platform/AudioCapture.h"

#include "platform/linux/PulseMicCapture.h"
#include "platform/linux/PulseSystemAudioCapture.h"

std::unique_ptr<SystemAudioCapture> SystemAudioCapture::create()
{
    return std::make_unique<PulseSystemAudioCapture>();
}

bool SystemAudioCapture::outputAvailable()
{
    return PulseSystemAudioCapture::hasMonitor();
}

std::unique_ptr<MicCapture> MicCapture::create()
{
    return std::make_unique<PulseMicCapture>();
}

bool MicCapture::inputAvailable()
{
    return PulseMicCapture::hasInput();
}
