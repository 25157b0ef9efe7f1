#pragma once

#include "meeting/library/Meeting.h"
#include "meeting/recorder/EchoFilter.h"

#include <QColor>
#include <QList>
#include <QRectF>
#include <QTimer>
#include <QWidget>

class MeetingRecorder;

// The last ten seconds of both channels as a scrolling bar waveform: the microphone above
// the centre line, the meeting's other side below it, the newest audio at the right edge
// and older audio fading toward the left. While a meeting records it redraws once for
// each slot the bars move by (at most 30 times a second), and runs no timer otherwise.
class LiveWaveform : public QWidget
{
    Q_OBJECT

public:
    // What one channel gives a frame.
    struct Channel {
        MeetingChannel channel = MeetingChannel::me;
        bool muted = false;
        QList<LevelEntry> levels; // times on the meeting clock, in the order logged
    };
    struct Bar {
        QRectF rect;
        QColor color; // the channel's colour at the bar's opacity
    };
    struct Frame {
        QRectF centreLine;
        QList<Bar> bars;
    };

    static constexpr double kSpan = 10; // seconds drawn
    static constexpr double kLogWindow = 10.3; // seconds asked of the level log
    static constexpr double kPitch = 3.5;
    static constexpr int kFrameMs = 1000 / 30;

    // The bars of the active `channels` (drawn in the order me, them) on a canvas of
    // `size`, with the meeting clock at `now`.
    static Frame render(double now, QSizeF size, const QList<Channel>& channels);

    LiveWaveform(MeetingRecorder& recorder, int height, QWidget* parent = nullptr);

    // Whether frames are being drawn on a timer right now.
    bool animating() const { return frames_.isActive(); }
    // Milliseconds between frames at a width: the time the bars take to move one slot, as
    // nothing in between would change the picture.
    static int frameInterval(double width);

    QSize sizeHint() const override { return {240, height_}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void followPhase();

    MeetingRecorder& recorder_;
    int height_;
    QTimer frames_;
};
