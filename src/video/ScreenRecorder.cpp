#include "video/ScreenRecorder.h"

#include "capture/CaptureFiles.h"
#include "core/DebugLog.h"
#include "core/RecordingStatus.h"
#include "core/TextLookup.h"
#include "core/WriteFailure.h"
#include "media/ScreenVideoWriter.h"
#include "platform/GlobalInputMonitor.h"
#include "platform/ServiceSlot.h"
#include "video/ClickLog.h"
#include "video/RecordingSession.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScreen>
#include <cerrno>
#include <chrono>
#include <cstring>

std::vector<ClickEvent> clicksInArea(
    const std::vector<TimedClick>& clicks, qint64 firstFrameNs, QRectF area)
{
    std::vector<ClickEvent> events;
    if (firstFrameNs < 0 || area.width() <= 0 || area.height() <= 0)
        return events;
    for (const TimedClick& click : clicks) {
        const QPointF at = click.at;
        if (click.steadyNs < firstFrameNs || at.x() < area.left() || at.x() >= area.right()
            || at.y() <= area.top() || at.y() > area.bottom())
            continue;
        events.push_back({double(click.steadyNs - firstFrameNs) / 1e9,
            (at.x() - area.left()) / area.width(), (at.y() - area.top()) / area.height()});
    }
    return events;
}

namespace
{
qint64 steadyNow()
{
    return std::chrono::nanoseconds(std::chrono::steady_clock::now().time_since_epoch()).count();
}
} // namespace

ScreenRecorder::ScreenRecorder(
    GlobalInputMonitor& input, RecordingStatus& status, Folders folders, QObject* parent)
    : QObject(parent)
    , input_(input)
    , status_(status)
    , folders_(std::move(folders))
{
    thread_.setObjectName(QStringLiteral("screen recording"));
    elapsedTimer_.setInterval(1000);
    connect(&elapsedTimer_, &QTimer::timeout, this,
        [this] { emit elapsedSecondsChanged(elapsedSeconds()); });
    // Clicks on our own windows count too: a recording of the program itself zooms in on
    // them like on any other.
    connect(&input_, &GlobalInputMonitor::buttonAnywhere, this, &ScreenRecorder::onInput);
}

ScreenRecorder::~ScreenRecorder()
{
    // Quitting while recording: the file is finished, not left half written.
    if (session_) {
        RecordingSession* session = session_;
        QMetaObject::invokeMethod(
            session, [session] { session->end(); }, Qt::BlockingQueuedConnection);
    }
    thread_.quit();
    thread_.wait();
    delete session_;
}

ScreenRecorder& ScreenRecorder::shared()
{
    return ServiceSlot<ScreenRecorder>::get("ScreenRecorder");
}

int ScreenRecorder::elapsedSeconds() const
{
    if (!isRecording() || firstFrameNs_ < 0)
        return 0;
    return int((steadyNow() - firstFrameNs_) / 1000000000);
}

void ScreenRecorder::start(QScreen* screen, std::optional<QRect> rect, bool sound)
{
    if (isBusy() || !screen)
        return;
    const QRect logical = rect ? *rect : screen->geometry();
    const double scale = screen->devicePixelRatio();
    // The file's picture is in device pixels, both sides even.
    const QRect device(int(logical.x() * scale), int(logical.y() * scale),
        int(logical.width() * scale) / 2 * 2, int(logical.height() * scale) / 2 * 2);

    const QString folder = folders_.movies.isEmpty() ? moviesFolder() : folders_.movies;
    const QString path = QDir(folder).filePath(L("Quay màn hình %@.mp4", timestampString()));
    if (QFile::exists(path)) {
        // Two starts within one second: the earlier recording is never overwritten.
        fail(QString::fromLocal8Bit(std::strerror(EEXIST)));
        return;
    }
    // A log left by an earlier file of this path would lend its clicks to this recording.
    QFile::remove(clickLogPath(path, folders_.data));

    area_ = logical;
    path_ = path;
    clicks_.clear();
    clickLog_.clear();
    firstFrameNs_ = -1;
    stopNs_ = -1;
    stopWhenStarted_ = false;
    input_.start();

    auto* session = new RecordingSession(device, path, sound);
    session->moveToThread(&thread_);
    session_ = session;
    connect(session, &RecordingSession::started, this, &ScreenRecorder::onStarted);
    connect(session, &RecordingSession::failed, this, &ScreenRecorder::onFailed);
    connect(session, &RecordingSession::firstFrame, this, [this](qint64 ns) {
        firstFrameNs_ = ns;
        debugLog(QStringLiteral("recording started: %1").arg(path_));
    });
    // A file that takes nothing more stops the recording at once, as the Stop button does.
    connect(session, &RecordingSession::writeFailed, this, [this] {
        debugLog(QStringLiteral("recording stopped: its file refused a write"));
        stop();
    });
    connect(session, &RecordingSession::ended, this,
        [this](const QString& error, int osError, bool kept, qint64 written, qint64 dropped) {
            debugLog(QStringLiteral("recording ended: %1 pictures written, %2 dropped")
                         .arg(written)
                         .arg(dropped));
            onEnded(error, osError, kept);
        });
    if (!thread_.isRunning())
        thread_.start();
    setState(State::starting);
    if (!hidden_.isEmpty())
        QMetaObject::invokeMethod(
            session, "setHiddenWindows", Qt::QueuedConnection, Q_ARG(QList<quint32>, hidden_));
    QMetaObject::invokeMethod(session, &RecordingSession::begin, Qt::QueuedConnection);
}

void ScreenRecorder::onStarted()
{
    if (lastError_.size()) {
        lastError_.clear();
        emit lastErrorChanged(lastError_);
    }
    setState(State::recording);
    elapsedTimer_.start();
    if (stopWhenStarted_)
        stop();
}

void ScreenRecorder::onFailed(const QString& reason)
{
    endSession();
    setState(State::idle);
    fail(reason);
}

void ScreenRecorder::stop()
{
    if (state_ == State::starting) {
        stopWhenStarted_ = true;
        return;
    }
    if (state_ != State::recording || !session_)
        return;
    elapsedTimer_.stop();
    setState(State::stopping);
    // The movie lasts until now, however long the recording thread takes to get to it.
    RecordingSession* session = session_;
    stopNs_ = steadyNow();
    QMetaObject::invokeMethod(
        session, [session, stopNs = stopNs_] { session->end(stopNs); }, Qt::QueuedConnection);
}

void ScreenRecorder::onEnded(const QString& error, int osError, bool kept)
{
    endSession();
    setState(State::idle);
    clickLog_ = clicksInArea(clicks_, firstFrameNs_, area_);
    clicks_.clear();
    // A refused write is told by its own reason (a full disk, a file too large for it).
    const QString failure
        = error.isEmpty() ? QString() : (osError ? writeFailureText(osError) : error);
    if (!failure.isEmpty() && !kept) {
        // Nothing was filed: there is no file to hand on, so no one is told of one.
        fail(failure);
        return;
    }
    // What was written before the disk refused more is filed as any recording; the reason
    // it stopped is told last, so that it is what the user reads.
    const auto handOn = [this, failure](const QString& path) {
        emit finished(path);
        if (!failure.isEmpty())
            fail(failure);
    };
    // The log holds the movie's length, which finds it again when the movie has moved.
    const double seconds
        = firstFrameNs_ >= 0 && stopNs_ > firstFrameNs_ ? double(stopNs_ - firstFrameNs_) / 1e9 : 0;
    if (clickLog_.empty()) {
        handOn(path_);
        return;
    }
    // The log is flushed to disk off this thread. The movie is handed on once it is there,
    // so that the editor opening it finds its clicks.
    writeClickLogLater(this, clickLogPath(path_, folders_.data), clickLog_, seconds,
        [path = path_, handOn](bool written) {
            if (!written)
                debugLog(QStringLiteral("could not write the click log of %1").arg(path));
            handOn(path);
        });
}

void ScreenRecorder::endSession()
{
    if (session_)
        session_->deleteLater();
    session_ = nullptr;
}

void ScreenRecorder::fail(const QString& reason)
{
    lastError_ = L("Không quay được màn hình: %@", reason);
    emit lastErrorChanged(lastError_);
    emit failed(lastError_);
}

void ScreenRecorder::setState(State state)
{
    const bool was = isRecording();
    state_ = state;
    if (was == isRecording())
        return;
    status_.setRecording(isRecording());
    emit isRecordingChanged(isRecording());
}

void ScreenRecorder::onInput(const GlobalInputEvent& event)
{
    if (!isRecording() || event.type != GlobalInputEvent::Type::buttonDown || event.button != 1)
        return;
    clicks_.push_back({steadyNow(), QPointF(event.position)});
}

QStringList ScreenRecorder::leftOverRecordings(const QString& moviesFolder)
{
    QStringList found;
    for (const auto& part : ::leftOverRecordings(
             (moviesFolder.isEmpty() ? ::moviesFolder() : moviesFolder).toStdString()))
        found << QString::fromStdString(part.string());
    return found;
}

ScreenRecorder::Recovery ScreenRecorder::recoverRecordings(const QStringList& leftOvers)
{
    Recovery recovery;
    for (const QString& part : leftOvers) {
        std::string error;
        if (const auto movie = finishLeftOverRecording(part.toStdString(), &error)) {
            recovery.movies << QString::fromStdString(movie->string());
            debugLog(QStringLiteral("recording recovered: %1").arg(recovery.movies.last()));
            continue;
        }
        debugLog(QStringLiteral("could not recover the recording %1: %2")
                     .arg(part, QString::fromStdString(error)));
        // Still there when it could not be written out now (a full disk): tried again at
        // the next start. Gone when nothing in it could be read: that recording is lost.
        if (QFileInfo::exists(part))
            continue;
        // ".<name>.recording" was to become "<name>".
        const QFileInfo hidden(part);
        QString name = hidden.fileName().mid(1);
        name.chop(QStringLiteral(".recording").size());
        recovery.lost << hidden.dir().filePath(name);
    }
    return recovery;
}

QString ScreenRecorder::recoveredMessage(const QStringList& movies)
{
    QStringList names;
    for (const QString& movie : movies)
        names << QFileInfo(movie).fileName();
    return L("Bản quay màn hình bị ngắt giữa chừng đã được khôi phục: %@", names.join(u", "));
}

QString ScreenRecorder::lostMessage(const QStringList& movies)
{
    QStringList names;
    for (const QString& movie : movies)
        names << QFileInfo(movie).fileName();
    return L("Bản quay màn hình bị ngắt quá sớm nên không khôi phục được: %@", names.join(u", "));
}

void ScreenRecorder::setHiddenWindows(const QList<quint32>& windows)
{
    hidden_ = windows;
    if (session_)
        QMetaObject::invokeMethod(
            session_, "setHiddenWindows", Qt::QueuedConnection, Q_ARG(QList<quint32>, windows));
}
