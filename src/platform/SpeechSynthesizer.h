#pragma once

#include <QList>
#include <QString>
#include <memory>
#include <optional>

// One installed voice. `language` is a BCP 47 tag with its region ("en-US", "zh-TW").
struct SpeechVoice {
    QString name;
    QString language;

    bool operator==(const SpeechVoice&) const = default;
};

// The system's text-to-speech engine.
class SpeechSynthesizer
{
public:
    virtual ~SpeechSynthesizer() = default;

    // Every installed voice, in the order the engine lists them.
    virtual QList<SpeechVoice> voices() = 0;
    // The engine's own choice for a language code, or nothing when it has no voice for it.
    virtual std::optional<SpeechVoice> voiceForLanguage(const QString& code) = 0;
    // Speaks `text` with `voice` (the engine's default voice when there is none).
    // `rate` is relative to the engine's normal speed: 1 is normal, 0.5 half as fast.
    virtual void speak(const QString& text, const std::optional<SpeechVoice>& voice, double rate)
        = 0;
    // Silences the current utterance at once, not at the next word boundary.
    virtual void stopSpeaking() = 0;
    virtual bool isSpeaking() const = 0;

    static SpeechSynthesizer& shared();

    // The implementation for this system. The services object makes the one instance
    // and owns it; shared() finds it.
    static std::unique_ptr<SpeechSynthesizer> create();
};
