#include "translate/Speech.h"

#include "platform/ServiceSlot.h"

Speech::Speech(SpeechSynthesizer& synth)
    : synth_(synth)
{
}

Speech& Speech::shared()
{
    return ServiceSlot<Speech>::get("Speech");
}

void Speech::speak(const QString& text, const QString& language)
{
    synth_.stopSpeaking();
    synth_.speak(text, voice(language), kRate);
}

std::optional<SpeechVoice> Speech::voice(const QString& language)
{
    if (auto chosen = chooseVoice(synth_.voices(), language))
        return chosen;
    // No voice's tag starts with the code; the engine may still know it by another name.
    return synth_.voiceForLanguage(language);
}

std::optional<SpeechVoice> Speech::chooseVoice(
    const QList<SpeechVoice>& installed, const QString& language)
{
    const QString prefix = language.toLower().left(2);
    QList<SpeechVoice> candidates;
    for (const SpeechVoice& v : installed) {
        if (v.language.toLower().startsWith(prefix))
            candidates.append(v);
    }

    QString preferred;
    if (prefix == u"en")
        preferred = QStringLiteral("en-US");
    else if (prefix == u"zh")
        preferred = language.endsWith(u"TW") ? QStringLiteral("zh-TW") : QStringLiteral("zh-CN");
    else if (prefix == u"pt")
        preferred = QStringLiteral("pt-BR");
    for (const SpeechVoice& v : candidates) {
        if (!preferred.isEmpty() && v.language == preferred)
            return v;
    }

    if (candidates.isEmpty())
        return std::nullopt;
    return candidates.first();
}
