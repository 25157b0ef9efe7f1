#include "capture/RecordingState.h"

void RecordingState::setRecording(bool recording)
{
    if (recording == isRecording_)
        return;
    isRecording_ = recording;
    if (!recording)
        setElapsed(0);
    emit isRecordingChanged(recording);
}

void RecordingState::setElapsed(double seconds)
{
    if (seconds == elapsed_)
        return;
    elapsed_ = seconds;
    emit elapsedChanged(seconds);
}

void RecordingState::toggleRecording(bool area) const
{
    if (toggle_)
        toggle_(area);
}

void RecordingState::stopRecording() const
{
    if (stop_)
        stop_();
}
