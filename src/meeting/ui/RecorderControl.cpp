#include "meeting/ui/RecorderControl.h"

#include "meeting/library/MeetingPrefs.h"

RecorderControl::RecorderControl(MeetingRecorder& recorder, MeetingPrefs& prefs, QObject* parent)
    : MeetingControl(parent)
    , recorder_(recorder)
    , prefs_(prefs)
{
    connect(&recorder_, &MeetingRecorder::phaseChanged, this, &MeetingControl::phaseChanged);
}

void RecorderControl::setFinishHook(FinishHook hook)
{
    recorder_.setOnFinished(std::move(hook));
}

void RecorderControl::refreshSourceApp()
{
    prefs_.refreshSourceApp();
}
