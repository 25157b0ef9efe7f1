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
    const double t = anchorSeconds_ + double(queue_.now() - anchorMs_) / 1000.0 * rate_;
    return feed_->duration() > 0 ? std::min(t, feed_->duration()) : t;
}

void PreviewPlayer::anchor(double seconds)
{
    anchorSeconds_ = seconds;
    anchorMs_ = queue_.now();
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
    feed_->request(t);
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
