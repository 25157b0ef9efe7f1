#include "MeetingRecorder.h"

MeetingRecorder& MeetingRecorder::shared()
{
    static MeetingRecorder* instance = new MeetingRecorder;
    return *instance;
}

void MeetingRecorder::setPhase(Phase phase)
{
    if (phase_ == phase)
        return;
    phase_ = phase;
    emit phaseChanged(phase);
}
