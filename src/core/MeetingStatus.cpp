#include "core/MeetingStatus.h"

MeetingStatus& MeetingStatus::shared()
{
    static MeetingStatus* instance = new MeetingStatus;
    return *instance;
}

void MeetingStatus::setPhase(Phase phase)
{
    if (phase_ == phase)
        return;
    phase_ = phase;
    emit phaseChanged(phase);
}
