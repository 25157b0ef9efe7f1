#pragma once

#include "platform/AudioCapture.h"

#include <QString>
#include <optional>

// Sound sources that refuse to start, as on a computer without an input device or a
// sound server.
class FailingMic : public MicCapture
{
public:
    std::optional<QString> start() override { return QStringLiteral("no input device"); }
    void stop() override { }
};

class FailingSystem : public SystemAudioCapture
{
public:
    std::optional<QString> start(const QStringList&) override
    {
        return QStringLiteral("no sound server: Connection refused");
    }
    void stop() override { }
};
