#include "video/PreviewAudio.h"

#include "media/AudioFileDecoder.h"
#include "media/SoundTrackFeed.h"
#include "media/WaveformExtractor.h"
#include "platform/SoundOutput.h"

#include <algorithm>
#include <cmath>

namespace
{
// What the clock keeps of the fills: far more than the device ever holds.
constexpr size_t kSpansKept = 400;
} // namespace

PreviewAudio::PreviewAudio(bool withDevice, QObject* parent)
    : QObject(parent)
    , mixer_(std::make_unique<SoundMixer>())
    , withDevice_(withDevice)
{
}

PreviewAudio::~PreviewAudio()
{
    output_.reset();
}

bool PreviewAudio::connectOutput()
{
    if (!withDevice_)
        return false;
    if (!output_ && !triedOutput_) {
        // Once: a machine without a sound server plays the pictures in silence.
        triedOutput_ = true;
        output_ = SoundOutput::create(
            [this](float* out, int frames, int64_t at) { fill(out, frames, at); });
    }
    return output_ != nullptr;
}

void PreviewAudio::start(
    const std::shared_ptr<SoundTrackFeed>& track, double seconds, double rate, bool clock)
{
    mixer_->add(track);
    if (!connectOutput()) {
        track->start(seconds, rate);
        return;
    }
    if (!clock && output_->streaming()) {
        track->start(seconds, rate);
        return;
    }
    // A new stream: what the device still holds of the old one is dropped, so the sound
    // from `seconds` is the next heard, and the clock starts afresh with it.
    output_->restart([&] {
        track->start(seconds, rate);
        std::lock_guard guard(clockLock_);
        spans_.clear();
        if (clock) {
            clockTrack_ = track;
            clockRate_ = rate > 0 ? rate : 1.0;
        }
    });
}

void PreviewAudio::fill(float* out, int frames, int64_t at)
{
    std::shared_ptr<SoundTrackFeed> clock;
    {
        std::lock_guard guard(clockLock_);
        clock = clockTrack_;
    }
    // The first fill of a start waits a moment for the track's first block (its seek), so
    // that the stream begins with the sound rather than with a buffer of silence. Briefly:
    // the server's lock is held, which the GUI thread takes to read the clock.
    if (clock && at == 0)
        clock->waitReady(std::min(frames, 1024), 15);
    const double from = clock ? clock->position() : 0;
    mixer_->read(reinterpret_cast<char*>(out),
        qint64(frames) * SoundMixer::kChannels * qint64(sizeof(float)));
    if (!clock)
        return;
    const double to = clock->position();
    std::lock_guard guard(clockLock_);
    spans_.push_back({at, frames, from, to});
    while (spans_.size() > kSpansKept)
        spans_.pop_front();
}

void PreviewAudio::release()
{
    if (output_ && !mixer_->anyActive()) {
        output_->stop();
        std::lock_guard guard(clockLock_);
        spans_.clear();
    }
}

void PreviewAudio::remove(const SoundTrackFeed* track)
{
    mixer_->remove(track);
    {
        std::lock_guard guard(clockLock_);
        if (clockTrack_.get() == track)
            clockTrack_.reset();
    }
    release();
}

bool PreviewAudio::deviceOpen() const
{
    return output_ && output_->streaming();
}

bool PreviewAudio::hasClock(const SoundTrackFeed* track) const
{
    std::lock_guard guard(clockLock_);
    return output_ && clockTrack_.get() == track;
}

std::optional<double> PreviewAudio::heard(const SoundTrackFeed* track) const
{
    if (!output_)
        return std::nullopt;
    const int64_t played = output_->played();
    if (played <= 0)
        return std::nullopt;
    std::lock_guard guard(clockLock_);
    if (clockTrack_.get() != track || spans_.empty() || played < spans_.front().at)
        return std::nullopt;
    // The fill that holds the frame played now; past the last fill, the end of it. A fill
    // that found the track behind took less than it gave: the rest was silence, in which
    // the track's time stands still.
    auto span = std::upper_bound(
        spans_.begin(), spans_.end(), played, [](int64_t p, const Span& s) { return p < s.at; });
    --span;
    const double into = double(std::min<int64_t>(played - span->at, span->frames))
        / SoundOutput::kRate * clockRate_;
    return std::min(span->from + into, span->to);
}

// --- the recording's sound ---------------------------------------------------------

std::unique_ptr<PreviewSound> PreviewSound::open(const QString& path, PreviewAudio& audio)
{
    return adopt(SoundTrackFeed::open(path.toStdString(), false), audio);
}

std::unique_ptr<PreviewSound> PreviewSound::adopt(
    std::shared_ptr<SoundTrackFeed> track, PreviewAudio& audio)
{
    if (!track)
        return nullptr;
    return std::unique_ptr<PreviewSound>(new PreviewSound(std::move(track), audio));
}

PreviewSound::PreviewSound(std::shared_ptr<SoundTrackFeed> track, PreviewAudio& audio)
    : track_(std::move(track))
    , audio_(audio)
{
}

PreviewSound::~PreviewSound()
{
    track_->stop();
    audio_.remove(track_.get());
}

void PreviewSound::start(double seconds, double rate)
{
    audio_.start(track_, seconds, rate, true);
}

void PreviewSound::stop()
{
    track_->stop();
    audio_.release();
}

void PreviewSound::setVolume(float volume)
{
    track_->volume = volume;
}

bool PreviewSound::hasClock() const
{
    return audio_.hasClock(track_.get());
}

std::optional<double> PreviewSound::heard() const
{
    return audio_.heard(track_.get());
}

// --- the music ----------------------------------------------------------------------

std::unique_ptr<MusicPlayer> MusicPlayer::open(const QString& path, PreviewAudio& audio)
{
    std::shared_ptr<SoundTrackFeed> track = SoundTrackFeed::open(path.toStdString(), true);
    if (!track)
        return nullptr;
    return std::unique_ptr<MusicPlayer>(new MusicPlayer(std::move(track), audio));
}

MusicPlayer::MusicPlayer(std::shared_ptr<SoundTrackFeed> track, PreviewAudio& audio)
    : track_(std::move(track))
    , audio_(audio)
{
}

MusicPlayer::~MusicPlayer()
{
    track_->stop();
    audio_.remove(track_.get());
}

void MusicPlayer::play(double)
{
    // Music always plays at its own speed.
    audio_.start(track_, seekTo_, 1.0, false);
}

void MusicPlayer::pause()
{
    if (track_->active())
        seekTo_ = track_->position();
    track_->stop();
    audio_.release();
}

double MusicPlayer::rate() const
{
    return track_->active() ? 1.0 : 0.0;
}

void MusicPlayer::seek(double seconds)
{
    seekTo_ = std::isfinite(seconds) && seconds > 0 ? seconds : 0.0;
    if (track_->active())
        track_->start(seekTo_, 1.0);
}

void MusicPlayer::setVolume(float volume)
{
    track_->volume = volume;
}

double MusicPlayer::duration() const
{
    return track_->duration();
}

double MusicPlayer::position() const
{
    return track_->active() ? track_->position() : seekTo_;
}

// --- music files --------------------------------------------------------------------

std::unique_ptr<MediaPlayer> FileMusicSource::player(const QString& path)
{
    return MusicPlayer::open(path, audio_);
}

MusicSource::Info FileMusicSource::load(const QString& path, const std::function<bool()>& stopped)
{
    Info info;
    const std::filesystem::path file = path.toStdString();
    if (auto decoder = AudioFileDecoder::open(file, 8000)) {
        const double d = decoder->duration();
        info.duration = std::isfinite(d) && d > 0 ? d : 0;
    }
    info.wave = extractWaveform(file, kWaveBins, stopped);
    return info;
}
