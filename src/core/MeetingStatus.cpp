#include "core/MeetingStatus.h"

#include "platform/ServiceSlot.h"

MeetingStatus& MeetingStatus::shared()
{
    return ServiceSlot<MeetingStatus>::get("MeetingStatus");
}

void MeetingStatus::setPhase(Phase phase)
{
    if (phase_ == phase)
        return;
    phase_ = phase;
    emit phaseChanged(phase);
}
