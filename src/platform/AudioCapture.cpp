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

CaptureProblem captureProblem(const QString& reason)
{
    // The beginnings of the texts the sound server connection and the captures give.
    const auto starts
        = [&reason](const char* text) { return reason.startsWith(QLatin1String(text)); };
    if (starts("no sound server") || starts("the sound server's"))
        return CaptureProblem::noSoundServer;
    if (starts("no input device"))
        return CaptureProblem::noInputDevice;
    if (starts("the input ") || starts("the output's sound cannot be recorded"))
        return CaptureProblem::notRecordable;
    if (starts("the sound server went away") || starts("recording the output ended"))
        return CaptureProblem::serverStopped;
    return CaptureProblem::other;
}
