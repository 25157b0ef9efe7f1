#pragma once

#include "media/VideoFrameReader.h"
#include "media/WorkerLoop.h"

#include <QImage>
#include <QObject>
#include <QSize>
#include <functional>
#include <memory>

// The decode thread of a player. The player asks for the picture of a time; the thread
// reads it, renders it for the stage and publishes it as the latest frame. Only the newest
// request is kept: a request that arrives while one is being served replaces the waiting
// one, so at high rates pictures are skipped, never queued. A redraw renders the picture
// held again, for an edit that changed while paused, without decoding anything.
class FrameFeed : public QObject
{
    Q_OBJECT

public:
    // Runs on the decode thread: the stage picture for a source picture at its time. The
    // default shows the source picture as it is.
    using Render = std::function<QImage(const QImage& source, double seconds, QSize stage)>;

    struct Shown {
        QImage image;
        // The source picture's time and the time that was asked for.
        double seconds = 0;
        double requested = 0;
    };

    FrameFeed(std::unique_ptr<VideoFrameReader> reader, Render render = {});
    ~FrameFeed() override;

    // Each call returns its number; waitServed() waits for it.
    quint64 request(double seconds);
    quint64 redraw();
    // Pictures are decoded at no more than this size; the renderer gets it too.
    void setStageSize(QSize size);
    // Replaces the renderer; the next picture served uses the new one.
    void setRender(Render render);

    Shown latest() const;
    long long decodedCount() const;
    double frameDuration() const { return frameDuration_; }
    double duration() const { return duration_; }
    // Blocks until the request numbered `serial` (or a later one) has been served; for
    // tests and measurements, never the GUI thread.
    bool waitServed(quint64 serial, int timeoutMs) const;

signals:
    // A new latest frame; emitted on the decode thread, so connect with a queued call.
    void frameReady();

private:
    // One request on the decode thread, entered and left with the lock held.
    bool serve(std::unique_lock<std::mutex>& lock);

    std::unique_ptr<VideoFrameReader> reader_;
    const double frameDuration_;
    const double duration_;
    Render render_;
    double wanted_ = 0;
    bool redraw_ = false;
    QSize stage_;
    quint64 requested_ = 0;
    quint64 served_ = 0;
    Shown latest_;
    long long decoded_ = 0;
    // Decode thread only: the source picture and the stage size last rendered.
    qint64 lastKey_ = 0;
    QSize lastStage_;
    // Last, so that it stops before anything it uses goes.
    WorkerLoop loop_;
};
