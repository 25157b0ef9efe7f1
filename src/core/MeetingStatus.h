#pragma once

#include <QObject>

// The phase of the meeting recorder, as the rest of the program sees it. The recorder
// publishes through setPhase(); the notch and the tray menu read it, so they need not
// link the recorder itself. Main thread only.
class MeetingStatus : public QObject
{
    Q_OBJECT

public:
    enum class Phase { idle, starting, recording, paused, stopping };
    Q_ENUM(Phase)

    using QObject::QObject;
    static MeetingStatus& shared();

    Phase phase() const { return phase_; }
    // Every phase but idle is a meeting under way.
    bool isActive() const { return phase_ != Phase::idle; }
    void setPhase(Phase phase);

signals:
    void phaseChanged(MeetingStatus::Phase phase);

private:
    Phase phase_ = Phase::idle;
};
