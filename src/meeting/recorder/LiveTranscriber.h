#pragma once

#include "media/AudioBuffer.h"

#include <QString>
#include <functional>
#include <optional>

// One recognition result. `text` covers the whole span, not a difference to an earlier
// piece. A volatile piece (`isFinal` false) is replaced by a later one of the same span.
// Times are seconds of this transcriber's own audio (0 = the first buffer fed); `segment`
// numbers the engine's utterances 1, 2, 3, … and a final piece ends its segment.
struct LivePiece {
    QString text;
    bool isFinal = false;
    double start = 0;
    double end = 0;
    int segment = 0;

    bool operator==(const LivePiece&) const = default;
};

// A channel's speech engine, shared by the recorder and the channel's pipeline.
// Order of calls: start() once, on a thread of its own; feed() for every buffer on the
// pipeline's thread, already while start() loads the model (that sound waits and is
// recognised once the model is ready); finish() once after the last feed(). The callbacks come on
// the engine's own thread, never assumed to be the GUI thread.
class LiveTranscriber
{
public:
    using PieceHandler = std::function<void(const LivePiece&)>;
    using ErrorHandler = std::function<void(const QString&)>;
    // A progress text while a model is being fetched; nothing once that has ended.
    using StatusHandler = std::function<void(const std::optional<QString>&)>;

    virtual ~LiveTranscriber() = default;

    // The engine's name and, in parentheses, its locale.
    virtual QString engineDescription() const = 0;
    // Installs the callbacks and makes the engine ready; may take a moment (models load),
    // so call it off the GUI thread. The error text to show when the engine cannot run.
    virtual std::optional<QString> start(
        PieceHandler onPiece, ErrorHandler onError, StatusHandler onStatus)
        = 0;
    // Meeting-format buffers (48 kHz mono float); returns at once, never waits for
    // recognition. Ignored after finish().
    virtual void feed(const AudioBuffer& buffer) = 0;
    // Ends the audio: what was fed is recognised and its last pieces delivered before
    // this returns.
    virtual void finish() = 0;
};
