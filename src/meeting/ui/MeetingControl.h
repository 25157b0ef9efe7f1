#pragma once

#include "meeting/recorder/MeetingRecorder.h"

#include <QObject>
#include <QUuid>
#include <functional>

// What the meeting window drives of the recorder: its phase, start and stop, the hook it
// calls when a meeting has finished, and the choice of the application whose audio is
// recorded. The program's is RecorderControl; tests give their own.
class MeetingControl : public QObject
{
    Q_OBJECT

public:
    using Phase = MeetingRecorder::Phase;
    using FinishHook = std::function<void(const QUuid& meeting)>;

    using QObject::QObject;

    virtual Phase phase() const = 0;
    // Both return at once; phaseChanged() tells how they went.
    virtual void start() = 0;
    virtual void stop() = 0;
    // Replaces whatever was called when the recorder finishes a meeting.
    virtual void setFinishHook(FinishHook hook) = 0;
    // Keeps the recorded application while it runs, else chooses among those running.
    virtual void refreshSourceApp() = 0;

signals:
    void phaseChanged(MeetingRecorder::Phase phase);
};
