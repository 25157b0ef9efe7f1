#include "core/RecordingStatus.h"

#include "platform/ServiceSlot.h"

RecordingStatus& RecordingStatus::shared()
{
    return ServiceSlot<RecordingStatus>::get("RecordingStatus");
}

void RecordingStatus::setRecording(bool recording)
{
    if (isRecording_ == recording)
        return;
    isRecording_ = recording;
    emit isRecordingChanged(recording);
}
