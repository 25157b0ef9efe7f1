#pragma once

#include "platform/SpeechSynthesizer.h"

#include <QHash>

// Test double: lists the voices the test installed and records what it was asked to say.
class FakeSpeechSynthesizer final : public SpeechSynthesizer
{
public:
    struct Utterance {
        QString text;
        std::optional<SpeechVoice> voice;
        double rate = 1;
    };

    QList<SpeechVoice> installed;
    // What voiceForLanguage() answers, by the code as asked.
    QHash<QString, SpeechVoice> languageDefaults;
    QList<Utterance> spoken;
    int stops = 0;
    bool speaking = false;

    QList<SpeechVoice> voices() override { return installed; }
    std::optional<SpeechVoice> voiceForLanguage(const QString& code) override
    {
        if (auto it = languageDefaults.constFind(code); it != languageDefaults.cend())
            return *it;
        return std::nullopt;
    }
    void speak(const QString& text, const std::optional<SpeechVoice>& voice, double rate) override
    {
        spoken.append({text, voice, rate});
        speaking = true;
    }
    void stopSpeaking() override
    {
        ++stops;
        speaking = false;
    }
    bool isSpeaking() const override { return speaking; }
};
