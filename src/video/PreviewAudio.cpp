#include "video/PreviewAudio.h"

#include "media/AudioFileDecoder.h"
#include "media/SoundTrackFeed.h"
#include "media/WaveformExtractor.h"

#include <QAudioFormat>
#include <QAudioSink>
#include <QMediaDevices>
#include <cmath>

PreviewAudio::PreviewAudio(bool withDevice, QObject* parent)
    : QObject(parent)
    , mixer_(std::make_unique<SoundMixer>())
    , withDevice_(withDevice)
{
    feedTimer_.setInterval(10);
    feedTimer_.setTimerType(Qt::PreciseTimer);
    connect(&feedTimer_, &QTimer::timeout, this, &PreviewAudio::feed);
}

PreviewAudio::~PreviewAudio()
{
    if (sink_)
        sink_->stop();
}

void PreviewAudio::play(const std::shared_ptr<SoundTrackFeed>& track)
{
    mixer_->add(track);
    if (!withDevice_ || sink_)
        return;
    QAudioFormat format;
    format.setSampleRate(SoundTrackFeed::kRate);
    format.setChannelCount(SoundMixer::kChannels);
    format.setSampleFormat(QAudioFormat::Float);
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull() || !device.isFormatSupported(format)) {
        // No output (a machine without sound): the pictures play on in silence.
        qInfo("Velmoratix preview: no audio output for 48 kHz float stereo");
        return;
    }
    sink_ = std::make_unique<QAudioSink>(device, format);
    // A tenth of a second: enough against underruns, short enough that the sound keeps
    // up with the picture after a seek.
    sink_->setBufferSize(SoundTrackFeed::kRate / 10 * SoundMixer::kChannels * int(sizeof(float)));
    // Pushed on a timer of our own rather than pulled: the sink's own pulling falls far
    // behind real time on some servers.
    output_ = sink_->start();
    feedTimer_.start();
    feed();
}

void PreviewAudio::feed()
{
    if (!sink_ || !output_)
        return;
    const qint64 frameBytes = SoundMixer::kChannels * qint64(sizeof(float));
    const qint64 bytes = sink_->bytesFree() / frameBytes * frameBytes;
    if (bytes <= 0)
        return;
    scratch_.resize(bytes);
    const qint64 got = mixer_->read(scratch_.data(), bytes);
    if (got > 0)
        output_->write(scratch_.constData(), got);
}

void PreviewAudio::release()
{
    if (sink_ && !mixer_->anyActive()) {
        feedTimer_.stop();
        sink_->stop();
        sink_.reset();
        output_ = nullptr;
    }
}

bool PreviewAudio::deviceOpen() const
{
    return sink_ != nullptr;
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
    audio_.mixer().remove(track_.get());
    audio_.release();
}

void PreviewSound::start(double seconds, double rate)
{
    track_->start(seconds, rate);
    audio_.play(track_);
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
    audio_.mixer().remove(track_.get());
    audio_.release();
}

void MusicPlayer::play(double)
{
    // Music always plays at its own speed.
    track_->start(seekTo_, 1.0);
    audio_.play(track_);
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
