#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

// Captured sound as it arrives: mono 32-bit float samples at `sampleRate`. The samples
// are valid only during the call; the receiver copies what it keeps.
using CapturedAudioHandler
    = std::function<void(const float* samples, int64_t frames, int sampleRate)>;

// What kind of trouble a capture's error or stop text tells of. The texts themselves are
// the sound server's English, for the log; the interface names the kind.
enum class CaptureProblem {
    noSoundServer, // no sound server answers, or its client could not be set up
    noInputDevice, // the server has no microphone
    notRecordable, // the device or output is there but refuses to be recorded
    serverStopped, // a running capture ended because the server went away or failed
    other,
};
CaptureProblem captureProblem(const QString& reason);

// What the computer plays, for the other people's side of a meeting: everything, or only
// the sound of one application.
class SystemAudioCapture
{
public:
    static constexpr int sampleRate = 48000;

    virtual ~SystemAudioCapture() = default;

    // Set before start(). Buffers come on the sound server's thread; `onStop` gets the
    // reason when the capture ends by itself (the sound server went away).
    void setOnBuffer(CapturedAudioHandler onBuffer) { onBuffer_ = std::move(onBuffer); }
    void setOnStop(std::function<void(const QString&)> onStop) { onStop_ = std::move(onStop); }

    // `programs` names the one application to record (program names, matched in any
    // case); while it runs or plays, only its sound is recorded, also from streams it
    // opens later. Empty, or an application that neither runs nor plays: everything
    // played. The error text when nothing can be recorded.
    virtual std::optional<QString> start(const QStringList& programs) = 0;
    // Ends the capture; no callback runs after it returns.
    virtual void stop() = 0;

    static std::unique_ptr<SystemAudioCapture> create();
    // Whether the computer's sound can be recorded: the sound server answers and its
    // default output has a monitor. A round trip to the server: never on the GUI thread.
    static bool outputAvailable();

protected:
    CapturedAudioHandler onBuffer_;
    std::function<void(const QString&)> onStop_;
};

// The user's microphone: the sound server's default input. When the default input
// changes (a headset plugged in) the capture moves to the new one shortly after.
class MicCapture
{
public:
    static constexpr int sampleRate = 48000;
    // Changes of the input are gathered for this long before the capture moves.
    static constexpr int restartDelayMs = 400;

    virtual ~MicCapture() = default;

    // Set before start(); buffers come on the sound server's thread. `onStop` gets the
    // reason when the capture ends by itself (the sound server went away).
    void setOnBuffer(CapturedAudioHandler onBuffer) { onBuffer_ = std::move(onBuffer); }
    void setOnStop(std::function<void(const QString&)> onStop) { onStop_ = std::move(onStop); }

    // The error text when there is no sound server or no input.
    virtual std::optional<QString> start() = 0;
    virtual void stop() = 0;

    static std::unique_ptr<MicCapture> create();
    // Whether the microphone may be recorded: the sound server answers and has an input.
    // Nothing asks the user here. A round trip to the server: never on the GUI thread.
    static bool inputAvailable();

protected:
    CapturedAudioHandler onBuffer_;
    std::function<void(const QString&)> onStop_;
};
