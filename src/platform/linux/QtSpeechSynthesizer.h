#pragma once

#include "platform/SpeechSynthesizer.h"

#include <QLocale>
#include <QVoice>
#include <memory>

class QTextToSpeech;

// Qt's text-to-speech engine: speech-dispatcher where the desktop runs it, else flite.
class QtSpeechSynthesizer final : public SpeechSynthesizer
{
public:
    QtSpeechSynthesizer();
    ~QtSpeechSynthesizer() override;

    QList<SpeechVoice> voices() override;
    std::optional<SpeechVoice> voiceForLanguage(const QString& code) override;
    void speak(const QString& text, const std::optional<SpeechVoice>& voice, double rate) override;
    void stopSpeaking() override;
    bool isSpeaking() const override;

    // "en_US" → "en-US".
    static QString languageTag(const QLocale& locale);
    // Qt's rate (-1 to 1, normal 0) for a speed factor (1 normal, 0.5 half as fast).
    static double qtRate(double factor);

private:
    struct Installed {
        SpeechVoice voice;
        QVoice qtVoice;
    };

    QTextToSpeech& engine();
    const QList<Installed>& installed();

    std::unique_ptr<QTextToSpeech> engine_;
    // Listing voices means switching the engine through every locale, so it is done once.
    std::optional<QList<Installed>> installed_;
    QLocale defaultLocale_;
    QVoice defaultVoice_;
    bool hasSpoken_ = false;
};
