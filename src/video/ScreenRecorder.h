#pragma once

#include <QObject>

// The screen recorder as the rest of the program sees it: whether a recording is
// running. The recording itself publishes through setRecording().
// Main thread only.
class ScreenRecorder : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isRecording READ isRecording NOTIFY isRecordingChanged)

public:
    using QObject::QObject;
    static ScreenRecorder& shared();

    // True from the start of a recording until it has stopped.
    bool isRecording() const { return isRecording_; }
    void setRecording(bool recording);

signals:
    void isRecordingChanged(bool isRecording);

private:
    bool isRecording_ = false;
};
