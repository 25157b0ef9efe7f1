#pragma once

#include <QObject>

// Whether a screen recording runs, as the rest of the program sees it. The screen
// recorder publishes through setRecording(); the notch and the tray menu read it, so
// they need not link the recorder itself. Main thread only.
class RecordingStatus : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isRecording READ isRecording NOTIFY isRecordingChanged)

public:
    using QObject::QObject;
    static RecordingStatus& shared();

    // True from the start of a recording until it has stopped.
    bool isRecording() const { return isRecording_; }
    void setRecording(bool recording);

signals:
    void isRecordingChanged(bool isRecording);

private:
    bool isRecording_ = false;
};
