#pragma once

#include "core/MainQueue.h"
#include "media/SoundTrackFeed.h"
#include "media/VideoFrameReader.h"
#include "video/MediaPlayer.h"
#include "video/PlayerSound.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <memory>

class FrameRenderer;
class FrameFeed;

// The preview player of a video document: a decode thread that serves the picture of the
// playhead (see FrameFeed), a clock on the main queue that reports the playhead 60 times a
// second, and the sound of the file. While the sound plays on a device the playhead is
// where the sound heard now is, so the picture shown is the one that goes with it; a
// movie without sound (or a machine without a device) plays on the clock of the main
// queue at the rate asked for. Pictures are rendered at the stage's size with the document's
// renderer; the stage shows latestFrame() whenever frameReady() arrives.
class PreviewPlayer final : public MediaPlayer
{
    Q_OBJECT

public:
    static constexpr int kTicksPerSecond = 60;
    // How long the picture waits for the sound to be heard after a start, and how long a
    // sound may stand still before the picture runs on without it.
    static constexpr qint64 kSoundWaitMs = 2500;
    static constexpr qint64 kSoundStallMs = 300;
    // How long a picture asked for takes to reach the screen: decoded, drawn and painted.
    static constexpr qint64 kShowLeadMs = 25;

    // What the preview reads of a movie as it opens: its pictures and its sound, each
    // missing when the file has none that can be decoded.
    struct Source {
        std::unique_ptr<VideoFrameReader> pictures;
        std::shared_ptr<SoundTrackFeed> sound;
    };
    // Opens the file; any thread. A file that never answers (a stalled network folder)
    // holds the thread that reads it, so the GUI thread never calls this.
    static Source read(const QString& path);

    // Nothing when the file has no picture that can be decoded. Without `sound` it plays
    // silently.
    static std::unique_ptr<PreviewPlayer> open(
        const QString& path, MainQueue& queue, std::unique_ptr<PlayerSound> sound = {});
    // The same with the pictures read already; nothing without them.
    static std::unique_ptr<PreviewPlayer> open(std::unique_ptr<VideoFrameReader> pictures,
        MainQueue& queue, std::unique_ptr<PlayerSound> sound = {});
    ~PreviewPlayer() override;

    // The edit's renderer; until it is set the source pictures are shown as they are.
    void setRenderer(std::shared_ptr<FrameRenderer> fx);
    void setStageSize(QSize size);
    QImage latestFrame() const;
    // Where the playhead is now, in source seconds.
    double position() const;
    bool isPlaying() const { return playing_; }
    FrameFeed& feed() { return *feed_; }
    PlayerSound* sound() const { return sound_.get(); }

    void play(double rate) override;
    void pause() override;
    double rate() const override { return playing_ ? rate_ : 0.0; }
    void setRate(double rate) override;
    void seekExact(double seconds) override;
    void seek(double seconds) override { seekExact(seconds); }
    void setVolume(float volume) override;
    void redrawFrame() override;

signals:
    // A new picture for the stage; on the main thread.
    void frameReady();

private:
    PreviewPlayer(
        std::unique_ptr<FrameFeed> feed, MainQueue& queue, std::unique_ptr<PlayerSound> sound);
    // Restarts the clock from `seconds` now.
    void anchor(double seconds);
    // The playhead by the sound heard at `now`.
    double heardPosition(qint64 now) const;
    void scheduleTick();
    void tick();

    std::unique_ptr<FrameFeed> feed_;
    MainQueue& queue_;
    std::unique_ptr<PlayerSound> sound_;
    bool playing_ = false;
    double rate_ = 1;
    double anchorSeconds_ = 0;
    qint64 anchorMs_ = 0;
    // The last sound position heard since the anchor, and when it last moved.
    mutable double heard_ = -1;
    mutable qint64 heardAtMs_ = 0;
    // The playhead the sound's clock last gave, and when.
    mutable bool clockSet_ = false;
    mutable double clockBase_ = 0;
    mutable qint64 clockBaseMs_ = 0;
    // Ticks are counted from the clock's start so that they keep 60 a second on a timer
    // of whole milliseconds.
    qint64 tickBaseMs_ = 0;
    qint64 tickCount_ = 0;
    WorkItem tickWork_;
};
