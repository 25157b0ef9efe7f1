#pragma once

#include <QObject>

// The player the video document drives: the preview of the recording, or the background
// music. The document plays the untouched source and follows its time map by changing
// the rate and jumping over cut pieces, so the player needs only these few controls.
class MediaPlayer : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Starts at once at `rate`, without waiting to buffer.
    virtual void play(double rate) = 0;
    virtual void pause() = 0;
    virtual double rate() const = 0;
    // Changes the rate of a running playback.
    virtual void setRate(double rate) = 0;
    // Frame-exact; the document uses it for every playhead move of the preview.
    virtual void seekExact(double seconds) = 0;
    // Nearest convenient position; good enough for looping music.
    virtual void seek(double seconds) = 0;
    virtual void setVolume(float volume) = 0;
    // Draws the paused frame again, because the edit it is rendered with has changed.
    virtual void redrawFrame() = 0;

signals:
    // The playback position, about 60 times a second while playing, on the main thread.
    void ticked(double seconds);
};
