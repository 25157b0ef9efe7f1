#pragma once

#include <QObject>
#include <functional>

// What the capture views see of the screen recorder: whether it records, for how long,
// and the two ways to drive it. The recorder fills it in; until then it never records
// and its entries do nothing. Main thread only.
class RecordingState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isRecording READ isRecording NOTIFY isRecordingChanged)
    Q_PROPERTY(double elapsed READ elapsed NOTIFY elapsedChanged)

public:
    // Starts a recording of an area (true) or of the screen under the mouse, or stops
    // the one that runs.
    using Toggle = std::function<void(bool area)>;
    using Stop = std::function<void()>;

    using QObject::QObject;

    bool isRecording() const { return isRecording_; }
    // Seconds since the recording started, brought up to date by the recorder at least
    // once a second; 0 while idle.
    double elapsed() const { return elapsed_; }

    // The recorder's side.
    void setRecording(bool recording);
    void setElapsed(double seconds);
    void setToggle(Toggle toggle) { toggle_ = std::move(toggle); }
    void setStop(Stop stop) { stop_ = std::move(stop); }

    void toggleRecording(bool area) const;
    void stopRecording() const;

signals:
    void isRecordingChanged(bool isRecording);
    void elapsedChanged(double seconds);

private:
    bool isRecording_ = false;
    double elapsed_ = 0;
    Toggle toggle_;
    Stop stop_;
};
