#pragma once

#include "media/WorkerLoop.h"
#include "meeting/recorder/LiveTranscriber.h"

#include <QStringList>
#include <deque>
#include <memory>

class SpeechDecoder;

class Resampler;

// The on-device engine: the channel's audio is cut into a chain of utterances (after a
// pause in speech, after a long stretch without speech, or at a maximum length), each one
// numbered segment whose pieces are placed by the utterance's start. Recognition runs on
// a thread of its own fed through a bounded queue, so feed() never waits for it.
class OnDeviceTranscriber : public LiveTranscriber
{
public:
    using DecoderFactory = std::function<std::unique_ptr<SpeechDecoder>(QString* error)>;

    // An utterance ends after more than this much audio with speech in it …
    static constexpr double maxSpeechSeconds = 50;
    // … or this long after the last buffer that held speech …
    static constexpr double pauseSeconds = 0.9;
    // … or, when it holds no speech at all, after this much audio.
    static constexpr double maxSilenceSeconds = 20;
    // A buffer holds speech when its root mean square level is above this.
    static constexpr float voiceLevel = 0.012f;
    // Of the quiet before speech, only this much goes to the decoder, just before the speech.
    static constexpr double preRollSeconds = 0.3;
    // A volatile piece at most this often, in seconds of audio.
    static constexpr double partialInterval = 0.25;
    // Buffers waiting beyond this many (about 30 s of capture) are dropped. The queue also
    // holds what is captured while the model loads.
    static constexpr size_t defaultQueueLimit = 1500;

    // The engine for a locale with an installed model.
    static std::shared_ptr<OnDeviceTranscriber> forLocale(
        const QString& locale, const QStringList& vocabulary);

    OnDeviceTranscriber(
        QString locale, DecoderFactory makeDecoder, size_t queueLimit = defaultQueueLimit);
    ~OnDeviceTranscriber() override;

    QString engineDescription() const override;
    std::optional<QString> start(
        PieceHandler onPiece, ErrorHandler onError, StatusHandler onStatus) override;
    void feed(const AudioBuffer& buffer) override;
    void finish() override;

    // Buffers dropped because recognition fell behind.
    size_t droppedBuffers() const;

private:
    struct Job {
        AudioBuffer buffer;
        double at = 0; // seconds fed before this buffer, dropped ones included
    };

    // On the recognition thread, entered and left with the loop's lock held: decodes the
    // next job, or once finished and worked off, closes the last utterance.
    bool decodeNext(std::unique_lock<std::mutex>& lock);
    void decode(const Job& job);
    void process(const AudioBuffer& buffer);
    void fail();
    void openUtterance();
    void closeUtterance();
    void report(bool isFinal);
    std::optional<AudioBuffer> toDecoderFormat(const AudioBuffer& buffer);

    const QString locale_;
    DecoderFactory makeDecoder_;
    const size_t queueLimit_;
    PieceHandler onPiece_;
    ErrorHandler onError_;

    // Feeding side, under the loop's lock.
    std::deque<Job> queue_;
    double queuedSeconds_ = 0;
    size_t dropped_ = 0;
    bool finished_ = false;
    bool started_ = false;
    bool failed_ = false;
    // The last utterance has been closed and the decoder let go.
    bool wrappedUp_ = false;

    // Only on the recognition thread.
    std::unique_ptr<SpeechDecoder> decoder_;
    std::unique_ptr<Resampler> resampler_;
    bool open_ = false; // an utterance is being cut
    bool decoding_ = false; // and the decoder has been given some of it
    std::deque<AudioBuffer> preRoll_;
    double preRollSeconds_ = 0;
    double skipped_ = 0; // quiet at the utterance's start never given to the decoder
    int segment_ = 0;
    double fed_ = 0;
    double requestStart_ = 0;
    double lastVoice_ = 0;
    bool heardVoice_ = false;
    double lastPartial_ = 0;
    QString lastPartialText_;

    // Last, so that it stops before anything it uses goes.
    WorkerLoop loop_;
};
