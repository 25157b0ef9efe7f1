#pragma once

#include "video/ClickEvent.h"

#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QThread>
#include <QTimer>
#include <optional>
#include <vector>

class GlobalInputMonitor;
class QScreen;
class RecordingStatus;
struct GlobalInputEvent;

class RecordingSession;

// The clicks of a recording, timed from its first picture (clicks before it are left
// out) and placed in `area` as fractions, origin top left. `area` holds its left and
// bottom edges but not its right and top ones, so y lies in (0, 1].
struct TimedClick {
    qint64 steadyNs;
    QPointF at;
};
std::vector<ClickEvent> clicksInArea(
    const std::vector<TimedClick>& clicks, qint64 firstFrameNs, QRectF area);

// Records one screen, or an area of it, to an MPEG-4 file in the movies folder, and logs
// the left clicks inside the area while it runs. The pictures are taken and encoded on a
// thread of the recording's own; this object, its state and the click log live on the
// GUI thread. The capture tiles and the recording pill watch its properties; the
// program-wide RecordingStatus follows isRecording.
class ScreenRecorder : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isRecording READ isRecording NOTIFY isRecordingChanged)
    Q_PROPERTY(int elapsedSeconds READ elapsedSeconds NOTIFY elapsedSecondsChanged)
    Q_PROPERTY(QRect area READ area NOTIFY isRecordingChanged)
    Q_PROPERTY(QString lastError READ lastError NOTIFY lastErrorChanged)

public:
    struct Folders {
        QString movies; // where recordings go; empty: the user's movies folder
        QString data; // holds the click logs
    };
    ScreenRecorder(GlobalInputMonitor& input, RecordingStatus& status, Folders folders,
        QObject* parent = nullptr);
    ~ScreenRecorder() override;
    static ScreenRecorder& shared();

    // Starts recording `screen`, or the part `rect` of it (global logical pixels), with the
    // desktop's sound when asked. Does nothing while a recording starts, runs or is being
    // finished. A failure sets lastError and says failed().
    void start(QScreen* screen, std::optional<QRect> rect, bool sound);
    // Stops the recording; finished() follows once the file is complete. Does nothing
    // unless recording.
    void stop();
    // Whether a recording is starting, running or being finished: a start now is ignored.
    bool isBusy() const { return state_ != State::idle; }

    bool isRecording() const { return state_ == State::recording; }
    int elapsedSeconds() const;
    // The recorded area in global logical pixels (empty when idle).
    QRect area() const { return isRecording() ? area_ : QRect(); }
    QString lastError() const { return lastError_; }
    // The file of the current or last recording, and the clicks logged in it.
    QString path() const { return path_; }
    const std::vector<ClickEvent>& clickLog() const { return clickLog_; }

    // The hidden files of the recordings that a crash or a kill left unfinished in
    // `moviesFolder` (the user's movies folder when empty). Taken before the first start,
    // so that a recording of this run is never among them.
    static QStringList leftOverRecordings(const QString& moviesFolder = {});
    // What became of such files.
    struct Recovery {
        // The movies made of them.
        QStringList movies;
        // The movies that recordings killed before anything of them was kept would have
        // been; their remains are removed.
        QStringList lost;
    };
    // Turns such files into movies beside the others. A file that could not be written
    // out now (a full disk) stays for the next start. Reads and writes whole movies: run it
    // off the GUI thread.
    static Recovery recoverRecordings(const QStringList& leftOvers);
    // What the user is told about the movies recoverRecordings() made, and lost.
    static QString recoveredMessage(const QStringList& movies);
    static QString lostMessage(const QStringList& movies);

    // Our own windows (X ids), left out of every picture while they are shown.
    void setHiddenWindows(const QList<quint32>& windows);

signals:
    void isRecordingChanged(bool isRecording);
    void elapsedSecondsChanged(int seconds);
    void lastErrorChanged(const QString& error);
    // The recording is complete at `path`.
    void finished(const QString& path);
    // Starting, writing or finishing failed; `message` is lastError, ready to show. A
    // recording whose disk refused more is stopped at once: what it wrote is handed on by
    // finished() just before, when it holds a picture, and nothing is left otherwise.
    void failed(const QString& message);

private:
    enum class State { idle, starting, recording, stopping };
    void onInput(const GlobalInputEvent& event);
    void onStarted();
    void onFailed(const QString& reason);
    void onEnded(const QString& error, int osError, bool kept);
    void setState(State state);
    void fail(const QString& reason);
    void endSession();

    GlobalInputMonitor& input_;
    RecordingStatus& status_;
    Folders folders_;
    State state_ = State::idle;
    bool stopWhenStarted_ = false;
    QRect area_;
    QString path_;
    QString lastError_;
    QThread thread_;
    QPointer<RecordingSession> session_;
    QTimer elapsedTimer_;
    qint64 firstFrameNs_ = -1;
    qint64 stopNs_ = -1;
    std::vector<TimedClick> clicks_;
    std::vector<ClickEvent> clickLog_;
    QList<quint32> hidden_;
};
