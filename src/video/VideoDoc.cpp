#include "video/VideoDoc.h"

#include "core/TextLookup.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>

VideoDoc::VideoDoc(
    QString path, std::unique_ptr<MediaPlayer> player, MainQueue& queue, QObject* parent)
    : QObject(parent)
    , path_(std::move(path))
    , player_(std::move(player))
    , queue_(queue)
{
    connect(player_.get(), &MediaPlayer::ticked, this, &VideoDoc::onTick);
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { loading_.cancelAll(); });
}

VideoDoc::~VideoDoc()
{
    commitWork_.cancel();
    player_->pause();
    if (musicPlayer_)
        musicPlayer_->pause();
}

void VideoDoc::setPlayer(std::unique_ptr<MediaPlayer> player)
{
    if (!player)
        return;
    pause();
    disconnect(player_.get(), nullptr, this, nullptr);
    player_ = std::move(player);
    connect(player_.get(), &MediaPlayer::ticked, this, &VideoDoc::onTick);
    applyVolume();
    scheduleRefresh();
}

void VideoDoc::setDuration(double seconds)
{
    duration_ = seconds;
    emit changed();
}

void VideoDoc::startHistory()
{
    history_.start(snapshot());
    opened_ = true;
    emit changed();
}

// --- the edit's fields ---------------------------------------------------------------

void VideoDoc::assignStart(double seconds)
{
    start_ = seconds;
    applyEdits();
}

void VideoDoc::assignEnd(double seconds)
{
    end_ = seconds;
    applyEdits();
}

void VideoDoc::assignSegments(std::vector<Segment> segments)
{
    segments_ = std::move(segments);
    applyEdits();
}

void VideoDoc::setBackdrop(const Backdrop& backdrop)
{
    backdrop_ = backdrop;
    applyEdits();
}

void VideoDoc::setGlobalRate(double rate)
{
    globalRate_ = rate;
    applyEdits();
}

void VideoDoc::setMuted(bool muted)
{
    muted_ = muted;
    applyVolume();
    scheduleCommit();
    emit changed();
}

void VideoDoc::setVolume(double volume)
{
    volume_ = volume;
    applyVolume();
    scheduleCommit();
    emit changed();
}

void VideoDoc::setSelectedID(std::optional<QUuid> id)
{
    selectedID_ = id;
    if (selectedID_)
        emit panelWanted(SidePanel::item);
    // The raw-frame flag follows the selection.
    applyEdits();
}

void VideoDoc::setMusicVolume(double volume)
{
    musicVolume_ = volume;
    emit changed();
}

void VideoDoc::setFades(double fadeIn, double fadeOut)
{
    fadeIn_ = fadeIn;
    fadeOut_ = fadeOut;
    emit changed();
}

void VideoDoc::setMusicTrack(QString path, double duration, std::unique_ptr<MediaPlayer> player)
{
    removeMusic();
    musicPath_ = std::move(path);
    musicDuration_ = duration;
    musicPlayer_ = std::move(player);
    emit changed();
}

void VideoDoc::removeMusic()
{
    if (musicPlayer_)
        musicPlayer_->pause();
    musicPlayer_.reset();
    musicPath_.reset();
    musicDuration_ = 0;
    musicWave_.clear();
    // A load still running belongs to music that is gone.
    ++musicLoads_;
    emit changed();
}

void VideoDoc::applyEdits()
{
    map_ = TimeMap(segments_, start_, end_, globalRate_);
    edit_ = VideoEdit{segments_, backdrop_, showsRawFrame()};
    fx_->setEdit(edit_);
    scheduleRefresh();
    scheduleCommit();
    emit changed();
}

void VideoDoc::applyVolume()
{
    player_->setVolume(muted_ ? 0.0f : float(volume_));
}

void VideoDoc::scheduleRefresh()
{
    if (playing_ || refreshPending_)
        return;
    refreshPending_ = true;
    queue_.after(0, this, [this] {
        refreshPending_ = false;
        player_->redrawFrame();
        player_->seekExact(current_);
    });
}

// --- undo ----------------------------------------------------------------------------

void VideoDoc::scheduleCommit()
{
    if (restoring_ || !history_.isStarted())
        return;
    history_.changed(queue_.now());
    if (history_.isGestureHeld())
        return;
    commitWork_.cancel();
    commitWork_ = queue_.after(kCommitDelayMs, this, [this] {
        if (history_.isDue(queue_.now()))
            commit();
    });
}

void VideoDoc::beginGesture()
{
    // A change made just before belongs to a step of its own.
    commitWork_.cancel();
    if (history_.isStarted())
        history_.beginGesture(snapshot());
    emit changed();
}

void VideoDoc::endGesture()
{
    if (!history_.isGestureHeld())
        return;
    history_.endGesture(snapshot());
    emit changed();
}

VideoDoc::Snapshot VideoDoc::snapshot() const
{
    return Snapshot{segments_, start_, end_, backdrop_, globalRate_, volume_, muted_};
}

void VideoDoc::commit()
{
    commitWork_.cancel();
    commitWork_ = WorkItem();
    if (history_.settle(snapshot()))
        emit changed();
}

void VideoDoc::undo()
{
    commitWork_.cancel();
    const std::optional<Snapshot> previous = history_.undo(snapshot());
    if (!previous)
        return;
    restore(*previous);
    report(L("Đã hoàn tác"));
}

void VideoDoc::redo()
{
    commitWork_.cancel();
    const std::optional<Snapshot> next = history_.redo(snapshot());
    if (!next)
        return;
    restore(*next);
    report(L("Đã làm lại"));
}

void VideoDoc::restore(const Snapshot& step)
{
    restoring_ = true;
    pause();
    assignSegments(step.segments);
    assignStart(step.start);
    assignEnd(step.end);
    setBackdrop(step.backdrop);
    setGlobalRate(step.globalRate);
    setVolume(step.volume);
    setMuted(step.muted);
    if (selectedID_ && std::none_of(segments_.begin(), segments_.end(), [&](const Segment& s) {
            return s.id == *selectedID_;
        }))
        setSelectedID(std::nullopt);
    restoring_ = false;
    if (current_ < start_ || current_ > end_)
        seek(start_);
    emit changed();
}

// --- playback ------------------------------------------------------------------------

void VideoDoc::togglePlay()
{
    if (playing_) {
        pause();
        return;
    }
    if (map_.isEmpty())
        return;
    const auto& pieces = map_.pieces();
    const bool atEnd = current_ >= end_ - 0.05;
    if (atEnd || current_ < start_) {
        seek(pieces.front().start);
    } else if (!map_.pieceAt(current_)) {
        // In a cut: go on where the output resumes.
        const TimeMap::Piece* next = map_.firstPieceAfter(current_);
        seek(next ? next->start : pieces.front().start);
    }
    const TimeMap::Piece* piece = map_.pieceAt(current_);
    const double rate = piece ? piece->rate : 1.0;
    setSelectedID(std::nullopt);
    playing_ = true;
    applyEdits();
    player_->play(rate);
    syncMusic(current_, true);
}

void VideoDoc::pause()
{
    player_->pause();
    if (musicPlayer_)
        musicPlayer_->pause();
    if (playing_) {
        playing_ = false;
        applyEdits();
    }
}

void VideoDoc::seek(double seconds)
{
    double t = seconds >= 0 ? seconds : 0; // NaN fails the comparison too
    t = std::min(t, duration_);
    current_ = t;
    player_->seekExact(t);
    // A jump while playing would otherwise leave the music where it was.
    if (playing_)
        syncMusic(t, true);
    emit changed();
}

void VideoDoc::onTick(double seconds)
{
    if (!std::isfinite(seconds))
        return;
    current_ = seconds;
    emit changed();
    if (!playing_)
        return;
    const double parkAt = map_.isEmpty() ? end_ : map_.pieces().back().end;
    if (seconds >= end_ - 0.01) {
        pause();
        seek(parkAt);
        return;
    }
    if (const TimeMap::Piece* piece = map_.pieceAt(seconds)) {
        // Only a real change: steady playback is not disturbed sixty times a second.
        if (std::fabs(player_->rate() - piece->rate) > 0.01)
            player_->setRate(piece->rate);
    } else if (const TimeMap::Piece* next = map_.firstPieceAfter(seconds)) {
        // Jump over the cut; the playhead follows on the next tick.
        player_->seekExact(next->start);
    } else {
        pause();
        seek(parkAt);
        return;
    }
    syncMusic(seconds, false);
}

// The music loops under the output timeline, so it follows output time, not source time.
void VideoDoc::syncMusic(double sourceSeconds, bool restart)
{
    if (!musicPlayer_)
        return;
    const double t = map_.outputTime(sourceSeconds);
    if (restart) {
        musicPlayer_->seek(musicDuration_ > 0 ? std::fmod(t, musicDuration_) : t);
        musicPlayer_->setVolume(float(musicVolume_ * musicGain(t)));
        musicPlayer_->play(1.0);
    } else {
        musicPlayer_->setVolume(float(musicVolume_ * musicGain(t)));
    }
}

double VideoDoc::musicGain(double t) const
{
    double g = fadeIn_ > 0 ? std::min(t / fadeIn_, 1.0) : 1.0;
    if (fadeOut_ > 0)
        g = std::min((map_.outputDuration() - t) / fadeOut_, g);
    if (std::isnan(g))
        return 0;
    return std::clamp(g, 0.0, 1.0);
}

// --- derived flags -------------------------------------------------------------------

bool VideoDoc::showsRawFrame() const
{
    if (playing_)
        return false;
    const std::optional<Segment> s = selectedSegment();
    return s && (s->kind == SegmentKind::zoom || s->kind == SegmentKind::blur);
}

std::optional<Segment> VideoDoc::selectedSegment() const
{
    if (!selectedID_)
        return std::nullopt;
    for (const Segment& s : segments_) {
        if (s.id == *selectedID_)
            return s;
    }
    return std::nullopt;
}

bool VideoDoc::isTrimmed() const
{
    return start_ > 0.05 || end_ < duration_ - 0.05;
}

bool VideoDoc::hasEdits() const
{
    return isTrimmed() || (muted_ && hasAudio_) || volume_ < 0.99 || !segments_.empty()
        || backdrop_.enabled || globalRate_ != 1 || musicPath_.has_value()
        || quality_ != ExportQuality::original || exportSize_ != ExportSize::original;
}

std::optional<QString> VideoDoc::exportProblem() const
{
    // Cuts over the whole trim range leave an empty time map; say so plainly instead of
    // letting the encoder fail on a zero-length file.
    if (duration_ > 0 && map_.isEmpty())
        return L("Không còn gì để xuất · đoạn cắt bỏ phủ hết video");
    return std::nullopt;
}

void VideoDoc::revertAll()
{
    assignStart(0);
    assignEnd(duration_);
    setMuted(false);
    setVolume(1);
    assignSegments({});
    setSelectedID(std::nullopt);
    setBackdrop(Backdrop{});
    setGlobalRate(1);
    removeMusic();
}
