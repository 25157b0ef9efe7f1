#pragma once

#include "meeting/library/Meeting.h"

#include <QList>
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>

class PlaybackOutput;

class TimelineMixDevice;

// Plays a finished meeting's two channel files as one timeline of meeting seconds. Both
// files are decoded into one mixed stream, each laid at its start offset, so the channels
// cannot drift apart; the position is how far into that stream the output has read, and
// runs on through stretches where neither channel has sound, up to the meeting's length.
class MeetingPlayer : public QObject
{
    Q_OBJECT

public:
    // How often the position is published while playing.
    static constexpr int kTickMs = 200;

    // `folder` is the meeting's folder; it is only looked into. A channel whose file is
    // missing or does not decode is left out. `now` is a monotonic clock in seconds that
    // carries the position when the output has no sound device to read the stream.
    MeetingPlayer(const Meeting& meeting, const QString& folder,
        std::unique_ptr<PlaybackOutput> output, std::function<double()> now = {},
        QObject* parent = nullptr);
    ~MeetingPlayer() override;

    bool playing() const { return playing_; }
    double time() const { return time_; }
    double duration() const { return duration_; }
    // The channels that can be played, "me" before "them"; empty when none can.
    const QList<MeetingChannel>& channels() const { return channels_; }
    bool hasAudio() const { return !channels_.isEmpty(); }
    bool ticking() const { return timer_.isActive(); }

    // Pauses while playing; otherwise plays on from the position, or from the start when
    // the position is within a tick of the end.
    void toggle();
    void pause();
    // Plays both channels from `seconds`; nothing happens without audio.
    void play(double seconds);
    // Moves the position without playing, for the seek bar while paused.
    void setTime(double seconds);
    // Publishes the position and stops at the end; the timer's action.
    void tick();

signals:
    void playingChanged(bool playing);
    void timeChanged(double time);

private:
    void publishTime(double seconds);
    double playedPosition() const;

    double duration_;
    QList<MeetingChannel> channels_;
    std::unique_ptr<TimelineMixDevice> mix_;
    std::unique_ptr<PlaybackOutput> output_;
    std::function<double()> now_;
    QTimer timer_;
    bool playing_ = false;
    double time_ = 0;
    // Without a sound device: where and when the current playback started.
    bool outputLive_ = false;
    double startTime_ = 0;
    double startedAt_ = 0;
};
