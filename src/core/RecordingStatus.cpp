#include "core/RecordingStatus.h"

RecordingStatus& RecordingStatus::shared()
{
    static RecordingStatus* instance = new RecordingStatus;
    return *instance;
}

void RecordingStatus::setRecording(bool recording)
{
    if (isRecording_ == recording)
        return;
    isRecording_ = recording;
    emit isRecordingChanged(recording);
}
