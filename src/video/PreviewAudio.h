#pragma once

#include "media/SoundMixer.h"
#include "video/MediaPlayer.h"
#include "video/MusicSource.h"
#include "video/PlayerSound.h"

#include <QString>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

class SoundOutput;

class SoundTrackFeed;

// The sound output of one editor: the recording's sound and the music, mixed into one
// stream for the default output device. The device is fed on the sound server's thread,
// and only while something plays, so an idle editor holds no audio stream; without a
// device (`withDevice` false) the mix is only read by whoever asks, as the tests do.
// The track started as the clock is followed through the device: heard() says which of
// its moments the device is playing now, the clock the preview's picture keeps to.
class PreviewAudio : public QObject
{
    Q_OBJECT

public:
    explicit PreviewAudio(bool withDevice = true, QObject* parent = nullptr);
    ~PreviewAudio() override;

    SoundMixer& mixer() { return *mixer_; }
    // Adds a track to the mix, plays it from `seconds` at `rate` and opens the device when
    // it was closed. A `clock` track begins a new stream at once, so what the device plays
    // next is this track from `seconds`, and heard() follows it.
    void start(
        const std::shared_ptr<SoundTrackFeed>& track, double seconds, double rate, bool clock);
    // Closes the device once no track plays.
    void release();
    // Takes a track that goes away out of the mix and off the clock.
    void remove(const SoundTrackFeed* track);
    bool deviceOpen() const;
    // Whether heard() can tell anything: a device is there for the clock track.
    bool hasClock(const SoundTrackFeed* track) const;
    // The time in `track` of the sound the device plays now; nothing until the first of
    // it since its start() is heard.
    std::optional<double> heard(const SoundTrackFeed* track) const;

private:
    // What one fill of the device took of the clock track.
    struct Span {
        int64_t at = 0;
        int frames = 0;
        double from = 0;
        double to = 0;
    };
    bool connectOutput();
    void fill(float* out, int frames, int64_t at);

    std::unique_ptr<SoundMixer> mixer_;
    const bool withDevice_;
    bool triedOutput_ = false;
    mutable std::mutex clockLock_;
    std::shared_ptr<SoundTrackFeed> clockTrack_;
    double clockRate_ = 1;
    std::deque<Span> spans_;
    // Last, so that no fill runs while the rest goes.
    std::unique_ptr<SoundOutput> output_;
};

// The recording's own sound, following the preview player: its speed changes keep the
// pitch, and the player's picture follows what of it is heard.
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
    bool hasClock() const override;
    std::optional<double> heard() const override;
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
