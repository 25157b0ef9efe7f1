#pragma once

#include <QIODevice>
#include <memory>

class QAudioSink;

// Where the meeting player's sound goes: an output that pulls the mixed stream from a
// device until it is stopped.
class PlaybackOutput
{
public:
    virtual ~PlaybackOutput() = default;
    // Starts pulling from `source`, dropping whatever an earlier start left buffered.
    // False when there is nothing to play on (no sound device).
    virtual bool start(QIODevice* source) = 0;
    virtual void stop() = 0;
};

// The default sound device, through a QAudioSink that pulls 48 kHz float stereo. Pulled
// rather than pushed: on PulseAudio a pushed sink was seen to stop after its first buffer.
class AudioSinkOutput final : public PlaybackOutput
{
public:
    AudioSinkOutput();
    ~AudioSinkOutput() override;
    bool start(QIODevice* source) override;
    void stop() override;

private:
    std::unique_ptr<QAudioSink> sink_;
};
