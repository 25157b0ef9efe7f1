#pragma once

#include <QObject>

// The meeting recorder as the rest of the program sees it: the phase of the recording.
// The recording itself publishes through setPhase(). Main thread only.
class MeetingRecorder : public QObject {
    Q_OBJECT

public:
    enum class Phase { idle, starting, recording, paused, stopping };
    Q_ENUM(Phase)

    using QObject::QObject;
    static MeetingRecorder& shared();

    // Every phase but idle is a meeting under way.
    Phase phase() const { return phase_; }
    void setPhase(Phase phase);

signals:
    void phaseChanged(MeetingRecorder::Phase phase);

private:
    Phase phase_ = Phase::idle;
};
