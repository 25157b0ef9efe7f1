#pragma once

#include <QWidget>

class MeetingPlayer;
class QLabel;
class QAbstractButton;
class Scrubber;

// The review's playback controls: a round play/pause button, the elapsed time and the
// seek bar, all following one player. A seek while playing plays on from there; while
// paused it only moves the position, so the next play starts from it.
class PlaybackControls : public QWidget
{
    Q_OBJECT

public:
    explicit PlaybackControls(MeetingPlayer& player, QWidget* parent = nullptr);

    QAbstractButton* playButton() const { return playButton_; }
    QLabel* timeLabel() const { return timeLabel_; }
    Scrubber* scrubber() const { return scrubber_; }

private:
    void showTime(double seconds);

    MeetingPlayer& player_;
    QAbstractButton* playButton_;
    QLabel* timeLabel_;
    Scrubber* scrubber_;
};
