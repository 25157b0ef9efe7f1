#pragma once

#include "media/SoundMixer.h"
#include "video/MediaPlayer.h"
#include "video/MusicSource.h"
#include "video/PlayerSound.h"

#include <QByteArray>
#include <QString>
#include <QTimer>
#include <memory>

class QAudioSink;

class SoundTrackFeed;

// The sound output of one editor: the recording's sound and the music, mixed into one
// stream for the default output device. The device is opened only while something plays,
// so an idle editor holds no audio stream; without a device (`withDevice` false) the mix
// is only read by whoever asks, as the tests do.
class PreviewAudio : public QObject
{
    Q_OBJECT

public:
    explicit PreviewAudio(bool withDevice = true, QObject* parent = nullptr);
    ~PreviewAudio() override;

    SoundMixer& mixer() { return *mixer_; }
    // Adds a track to the mix and opens the device when it was closed.
    void play(const std::shared_ptr<SoundTrackFeed>& track);
    // Closes the device once no track plays.
    void release();
    bool deviceOpen() const;

private:
    // Tops the device's buffer up from the mix.
    void feed();

    std::unique_ptr<SoundMixer> mixer_;
    const bool withDevice_;
    std::unique_ptr<QAudioSink> sink_;
    QIODevice* output_ = nullptr;
    QTimer feedTimer_;
    QByteArray scratch_;
};

// The recording's own sound, following the preview player: its speed changes keep the
// pitch.
class PreviewSound final : public PlayerSound
{
public:
    // Nothing when the file has no sound.
    static std::unique_ptr<PreviewSound> open(const QString& path, PreviewAudio& audio);
    // The sound of a track opened already; nothing without one.
    static std::unique_ptr<PreviewSound> adopt(
        std::shared_ptr<SoundTrackFeed> track, PreviewAudio& audio);
    ~PreviewSound() override;

    void start(double seconds, double rate) override;
    void stop() override;
    void setVolume(float volume) override;
    SoundTrackFeed& track() { return *track_; }

private:
    PreviewSound(std::shared_ptr<SoundTrackFeed> track, PreviewAudio& audio);
    std::shared_ptr<SoundTrackFeed> track_;
    PreviewAudio& audio_;
};

// The background music's player: a looping track of the mix at normal speed.
class MusicPlayer final : public MediaPlayer
{
    Q_OBJECT

public:
    // Nothing when the file has no sound.
    static std::unique_ptr<MusicPlayer> open(const QString& path, PreviewAudio& audio);
    ~MusicPlayer() override;

    void play(double rate) override;
    void pause() override;
    double rate() const override;
    void setRate(double) override { }
    void seekExact(double seconds) override { seek(seconds); }
    void seek(double seconds) override;
    void setVolume(float volume) override;
    void redrawFrame() override { }
    double duration() const;
    double position() const;
    SoundTrackFeed& track() { return *track_; }

private:
    MusicPlayer(std::shared_ptr<SoundTrackFeed> track, PreviewAudio& audio);
    std::shared_ptr<SoundTrackFeed> track_;
    PreviewAudio& audio_;
    double seekTo_ = 0;
};

// Music files as the editor plays them: through the editor's mix, with their length and
// peaks read from the file.
class FileMusicSource final : public MusicSource
{
public:
    static constexpr int kWaveBins = 1200;

    explicit FileMusicSource(PreviewAudio& audio)
        : audio_(audio)
    {
    }
    std::unique_ptr<MediaPlayer> player(const QString& path) override;
    Info load(const QString& path, const std::function<bool()>& stopped) override;

private:
    PreviewAudio& audio_;
};
