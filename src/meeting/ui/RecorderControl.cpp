#include "meeting/ui/RecorderControl.h"

#include "meeting/library/MeetingPrefs.h"

namespace
{

template <class Recorder>
concept ReportsFinishedMeetings = requires(Recorder& r, MeetingControl::FinishHook hook)
{
    r.onFinished = hook;
};

// The recorder reports finished meetings through onFinished once its orderly stop is
// built; before that a stop opens no review.
template <class Recorder>
void installFinishHook(Recorder& recorder, MeetingControl::FinishHook hook)
{
    if constexpr (ReportsFinishedMeetings<Recorder>)
        recorder.onFinished = std::move(hook);
}

} // namespace

RecorderControl::RecorderControl(MeetingRecorder& recorder, MeetingPrefs& prefs, QObject* parent)
    : MeetingControl(parent)
    , recorder_(recorder)
    , prefs_(prefs)
{
    connect(&recorder_, &MeetingRecorder::phaseChanged, this, &MeetingControl::phaseChanged);
}

void RecorderControl::setFinishHook(FinishHook hook)
{
    installFinishHook(recorder_, std::move(hook));
}

void RecorderControl::refreshSourceApp()
{
    prefs_.refreshSourceApp();
}
