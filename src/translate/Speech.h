#pragma once

#include "platform/SpeechSynthesizer.h"

// Speaks texts aloud with the best installed voice for their language. One shared
// instance serves the process; callers silence it through synth().stopSpeaking().
class Speech
{
public:
    // Slightly slower than the engine's normal speed, which is easier to follow.
    static constexpr double kRate = 0.95;

    explicit Speech(SpeechSynthesizer& synth);
    static Speech& shared();

    SpeechSynthesizer& synth() { return synth_; }

    // Cuts off anything being spoken, then speaks `text` in `language` (en, vi, zh-TW…).
    void speak(const QString& text, const QString& language);
    // The voice for a language code, or nothing for the engine's default voice.
    std::optional<SpeechVoice> voice(const QString& language);

    // The choice among `installed` (in the engine's order) for a language code: a
    // preferred regional voice (en-US, zh-TW or zh-CN, pt-BR) first, else the first voice
    // of the language. Qt reports no voice quality, so among equals the earlier one wins.
    static std::optional<SpeechVoice> chooseVoice(
        const QList<SpeechVoice>& installed, const QString& language);

private:
    SpeechSynthesizer& synth_;
};
