#include "video/PreviewPlayer.h"

#include "media/FrameFeed.h"
#include "video/FrameRenderer.h"
#include "video/PlayerSound.h"

#include <QFile>
#include <algorithm>
#include <cmath>

std::unique_ptr<PreviewPlayer> PreviewPlayer::open(
    const QString& path, MainQueue& queue, std::unique_ptr<PlayerSound> sound)
{
    return open(VideoFrameReader::open(path.toStdString()), queue, std::move(sound));
}

PreviewPlayer::Source PreviewPlayer::read(const QString& path)
{
    const std::filesystem::path file(QFile::encodeName(path).toStdString());
    Source source;
    source.pictures = VideoFrameReader::open(file);
    // A file without pictures is not edited: its sound is not opened either.
    if (source.pictures)
        source.sound = SoundTrackFeed::open(file, false);
    return source;
}

std::unique_ptr<PreviewPlayer> PreviewPlayer::open(std::unique_ptr<VideoFrameReader> pictures,
    MainQueue& queue, std::unique_ptr<PlayerSound> sound)
{
    if (!pictures)
        return nullptr;
    auto feed = std::make_unique<FrameFeed>(std::move(pictures));
    return std::unique_ptr<PreviewPlayer>(
        new PreviewPlayer(std::move(feed), queue, std::move(sound)));
}

PreviewPlayer::PreviewPlayer(
    std::unique_ptr<FrameFeed> feed, MainQueue& queue, std::unique_ptr<PlayerSound> sound)
    : feed_(std::move(feed))
    , queue_(queue)
    , sound_(std::move(sound))
{
    // The feed announces pictures from its own thread; the stage hears of them here.
    connect(feed_.get(), &FrameFeed::frameReady, this, &PreviewPlayer::frameReady,
        Qt::QueuedConnection);
    anchorMs_ = queue_.now();
    feed_->request(0);
}

PreviewPlayer::~PreviewPlayer()
{
    tickWork_.cancel();
    if (sound_)
        sound_->stop();
}

void PreviewPlayer::setRenderer(std::shared_ptr<FrameRenderer> fx)
{
    if (fx) {
        feed_->setRender([fx = std::move(fx)](const QImage& source, double t, QSize stage) {
            return fx->renderPreview(source, t, stage);
        });
    } else {
        feed_->setRender({});
    }
    feed_->redraw();
}

void PreviewPlayer::setStageSize(QSize size)
{
    feed_->setStageSize(size);
}

QImage PreviewPlayer::latestFrame() const
{
    return feed_->latest().image;
}

double PreviewPlayer::position() const
{
    if (!playing_)
        return anchorSeconds_;
    const qint64 now = queue_.now();
    const double t = sound_ && sound_->hasClock()
        ? heardPosition(now)
        : anchorSeconds_ + double(now - anchorMs_) / 1000.0 * rate_;
    return feed_->duration() > 0 ? std::min(t, feed_->duration()) : t;
}

double PreviewPlayer::heardPosition(qint64 now) const
{
    const std::optional<double> heard = sound_->heard();
    if (!heard) {
        // The picture waits for the sound's first moment, so that both start together
        // however long the device takes; a device that says nothing for long is not
        // waited for.
        const qint64 waited = now - anchorMs_ - kSoundWaitMs;
        return waited > 0 ? anchorSeconds_ + double(waited) / 1000.0 * rate_ : anchorSeconds_;
    }
    // Until the sound of this start moves (the track may still be seeking on a busy
    // machine, and the device plays silence meanwhile) the picture waits for it too.
    if (!clockSet_ && *heard <= anchorSeconds_ + 1e-6) {
        const qint64 waited = now - anchorMs_ - kSoundWaitMs;
        return waited > 0 ? anchorSeconds_ + double(waited) / 1000.0 * rate_ : anchorSeconds_;
    }
    if (*heard != heard_) {
        heard_ = *heard;
        heardAtMs_ = now;
    }
    const double predicted
        = clockSet_ ? clockBase_ + double(now - clockBaseMs_) / 1000.0 * rate_ : heard_;
    // A sound that has ended (a movie whose sound is shorter than its pictures) or that
    // stalls leaves the picture to run on at its own pace.
    if (clockSet_ && now - std::max(heardAtMs_, anchorMs_) > kSoundStallMs)
        return predicted;
    // The server reports what it has played now and then, and the time between is
    // guessed: the picture keeps a steady pace and is drawn toward the sound over a
    // fifth of a second, unless the two are further apart than a picture may be.
    double t = *heard;
    if (clockSet_ && std::fabs(*heard - predicted) < 0.04 * rate_) {
        const double pull = std::min(1.0, double(now - clockBaseMs_) / 200.0);
        t = predicted + (*heard - predicted) * pull;
    }
    clockSet_ = true;
    clockBase_ = t;
    clockBaseMs_ = now;
    return t;
}

void PreviewPlayer::anchor(double seconds)
{
    anchorSeconds_ = seconds;
    anchorMs_ = queue_.now();
    heard_ = -1;
    clockSet_ = false;
}

void PreviewPlayer::play(double rate)
{
    if (!(rate > 0))
        rate = 1;
    anchor(position());
    rate_ = rate;
    const bool wasPlaying = playing_;
    playing_ = true;
    if (sound_)
        sound_->start(anchorSeconds_, rate_);
    if (!wasPlaying) {
        tickBaseMs_ = anchorMs_;
        tickCount_ = 0;
        scheduleTick();
    }
}

void PreviewPlayer::pause()
{
    if (!playing_)
        return;
    anchor(position());
    playing_ = false;
    tickWork_.cancel();
    if (sound_)
        sound_->stop();
    feed_->request(anchorSeconds_);
}

void PreviewPlayer::setRate(double rate)
{
    if (!(rate > 0))
        return;
    anchor(position());
    rate_ = rate;
    if (playing_ && sound_)
        sound_->start(anchorSeconds_, rate_);
}

void PreviewPlayer::seekExact(double seconds)
{
    if (!std::isfinite(seconds))
        return;
    const double end = feed_->duration();
    anchor(end > 0 ? std::clamp(seconds, 0.0, end) : std::max(seconds, 0.0));
    feed_->request(anchorSeconds_);
    if (playing_ && sound_)
        sound_->start(anchorSeconds_, rate_);
}

void PreviewPlayer::setVolume(float volume)
{
    if (sound_)
        sound_->setVolume(volume);
}

void PreviewPlayer::redrawFrame()
{
    feed_->redraw();
}

void PreviewPlayer::scheduleTick()
{
    ++tickCount_;
    const qint64 due = tickBaseMs_ + (tickCount_ * 1000 + kTicksPerSecond / 2) / kTicksPerSecond;
    tickWork_
        = queue_.after(int(std::max<qint64>(0, due - queue_.now())), this, [this] { tick(); });
}

void PreviewPlayer::tick()
{
    if (!playing_)
        return;
    const double t = position();
    const double end = feed_->duration();
    const bool atEnd = end > 0 && t >= end;
    // The picture asked for now is painted about a tick later: it is the one of the sound
    // heard then.
    const double shown = t + double(kShowLeadMs) / 1000.0 * rate_;
    feed_->request(end > 0 ? std::min(shown, end) : shown);
    if (atEnd) {
        // Like any player at the end of its file: it stops there.
        anchor(end);
        playing_ = false;
        if (sound_)
            sound_->stop();
    } else {
        scheduleTick();
    }
    emit ticked(t);
}
