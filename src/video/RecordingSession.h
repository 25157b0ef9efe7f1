#pragma once

#include <QList>
#include <QObject>
#include <QRect>
#include <QString>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

class ScreenGrabber;

namespace vx
{

class DesktopSoundReader;
class ScreenVideoWriter;

// The working half of a screen recording, on a thread of its own: grabs the area 60 times
// a second and hands each picture to the writer, which drops what it cannot keep up with.
// Made on the recorder's thread, then moved to the recording thread; everything after
// that is reached through queued calls.
class RecordingSession : public QObject
{
    Q_OBJECT

public:
    using Clock = std::chrono::steady_clock;
    static constexpr int kFrameRate = 60;

    // `area` in the root window's pixels, sides already even.
    RecordingSession(QRect area, QString path, bool sound);
    ~RecordingSession() override;

    // Opens the display, the sound and the file, then starts grabbing; answers with
    // started() or failed(). Without a sound server the recording goes on without sound.
    Q_INVOKABLE void begin();
    // Stops grabbing, finishes the file and answers with ended().
    Q_INVOKABLE void end();
    Q_INVOKABLE void setHiddenWindows(const QList<quint32>& windows);

signals:
    void started();
    void failed(const QString& reason);
    // The moment the first picture was taken: time zero of the video.
    void firstFrame(qint64 steadyNs);
    // `error` is empty when the file is complete at its destination.
    void ended(const QString& error, qint64 written, qint64 dropped);

private:
    void grabNext();
    // On the sound thread.
    void takeSound(const float* samples, int count);

    QRect area_;
    QString path_;
    bool sound_;
    std::unique_ptr<ScreenGrabber> grabber_;
    std::unique_ptr<ScreenVideoWriter> writer_;
    std::unique_ptr<DesktopSoundReader> soundReader_;
    // What the sound thread reads: the writer while it takes sound, and time zero of the
    // video in steady-clock nanoseconds once the first picture is in (-1 before).
    std::atomic<ScreenVideoWriter*> soundTarget_{nullptr};
    std::atomic<int64_t> zeroNs_{-1};
    QTimer tick_;
    Clock::time_point zero_;
    int64_t lastFrame_ = -1;
    QList<quint32> hidden_;
};

} // namespace vx
