#include "ScreenRecorder.h"

ScreenRecorder& ScreenRecorder::shared()
{
    static ScreenRecorder* instance = new ScreenRecorder;
    return *instance;
}

void ScreenRecorder::setRecording(bool recording)
{
    if (isRecording_ == recording)
        return;
    isRecording_ = recording;
    emit isRecordingChanged(recording);
}
