#pragma once

#include "meeting/QueuedOffload.h"
#include "meeting/recorder/MeetingRecorder.h"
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

// What a recorder records from when neither source can start: its meetings go to
// `folder` and its start reports both failures as problems.
inline MeetingRecorder::Sources failingSources(const QString& folder)
{
    MeetingRecorder::Sources sources;
    sources.mic = [] { return std::make_unique<FailingMic>(); };
    sources.system = [] { return std::make_unique<FailingSystem>(); };
    sources.transcriber
        = [](const QString&, const QStringList&) { return std::shared_ptr<LiveTranscriber>(); };
    sources.folder = [folder](const QUuid&) { return folder; };
    sources.background = immediateOffload();
    return sources;
}
