#include "meeting/ui/MeetingPlayer.h"

#include "media/AudioFileDecoder.h"
#include "media/TimelineMix.h"
#include "media/TimelineMixDevice.h"
#include "meeting/recorder/MeetingAudioFiles.h"
#include "meeting/ui/PlaybackOutput.h"

#include <QElapsedTimer>
#include <algorithm>

namespace
{
double steadySeconds()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer c;
        c.start();
        return c;
    }();
    return double(clock.nsecsElapsed()) / 1e9;
}
} // namespace

MeetingPlayer::MeetingPlayer(const Meeting& meeting, const QString& folder,
    std::unique_ptr<PlaybackOutput> output, std::function<double()> now, QObject* parent)
    : QObject(parent)
    , duration_(meeting.duration)
    , output_(std::move(output))
    , now_(now ? std::move(now) : std::function<double()>(steadySeconds))
{
    std::vector<TimelineMix::Source> sources;
    for (MeetingChannel channel : MeetingChannels::allCases()) {
        const auto path = MeetingAudioFiles::audioPath(channel, folder);
        if (!path)
            continue;
        auto decoder = AudioFileDecoder::open(path->toStdString(), TimelineMix::kRate);
        // A file without a moment of sound (a meeting stopped as it started) is no audio to
        // play or export.
        if (!decoder || !(decoder->duration() > 0))
            continue;
        channels_.append(channel);
        sources.push_back(
            {std::move(decoder), meeting.audioOffsets.value(MeetingChannels::rawValue(channel))});
    }
    if (!sources.empty())
        mix_ = std::make_unique<TimelineMixDevice>(
            std::make_unique<TimelineMix>(std::move(sources), duration_));
    timer_.setInterval(kTickMs);
    connect(&timer_, &QTimer::timeout, this, &MeetingPlayer::tick);
}

MeetingPlayer::~MeetingPlayer()
{
    // The output reads from the mix: it stops before the mix goes.
    if (output_)
        output_->stop();
}

void MeetingPlayer::play(double seconds)
{
    if (!mix_)
        return;
    output_->stop();
    mix_->restart(seconds);
    outputLive_ = output_->start(mix_.get());
    startTime_ = seconds;
    startedAt_ = now_();
    publishTime(seconds);
    // One timer, restarted: a seek while playing never leaves a second one running.
    timer_.start();
    if (!playing_) {
        playing_ = true;
        emit playingChanged(true);
    }
}

void MeetingPlayer::pause()
{
    if (output_)
        output_->stop();
    timer_.stop();
    if (playing_) {
        playing_ = false;
        emit playingChanged(false);
    }
}

void MeetingPlayer::toggle()
{
    if (playing_)
        pause();
    else
        play(time_ >= duration_ - double(kTickMs) / 1000 ? 0.0 : time_);
}

void MeetingPlayer::setTime(double seconds)
{
    publishTime(seconds);
}

double MeetingPlayer::playedPosition() const
{
    if (outputLive_)
        return mix_->position();
    return startTime_ + (now_() - startedAt_);
}

void MeetingPlayer::tick()
{
    if (!playing_)
        return;
    publishTime(std::min(playedPosition(), duration_));
    if (time_ >= duration_)
        pause();
}

void MeetingPlayer::publishTime(double seconds)
{
    if (seconds == time_)
        return;
    time_ = seconds;
    emit timeChanged(seconds);
}
