#include "platform/linux/QtSpeechSynthesizer.h"

#include <QTextToSpeech>
#include <QtDebug>
#include <algorithm>

QtSpeechSynthesizer::QtSpeechSynthesizer() = default;
QtSpeechSynthesizer::~QtSpeechSynthesizer()
{
    // Qt 6.4's flite engine crashes when it is destroyed while its synthesis thread is
    // still winding down an utterance, which goes on for a moment after a stop. An
    // engine that has spoken is therefore left to the end of the process.
    if (engine_ && hasSpoken_) {
        engine_->stop(QTextToSpeech::BoundaryHint::Immediate);
        (void)engine_.release();
    }
}

QTextToSpeech& QtSpeechSynthesizer::engine()
{
    if (!engine_) {
        // Created on first use: loading the engine plugin costs time at start-up.
        engine_ = std::make_unique<QTextToSpeech>();
        if (engine_->state() == QTextToSpeech::Error)
            qWarning() << "Text to speech is not available:" << engine_->errorString();
        defaultLocale_ = engine_->locale();
        defaultVoice_ = engine_->voice();
    }
    return *engine_;
}

const QList<QtSpeechSynthesizer::Installed>& QtSpeechSynthesizer::installed()
{
    if (!installed_) {
        QTextToSpeech& tts = engine();
        QList<Installed> list;
        // Qt lists voices per locale only.
        for (const QLocale& locale : tts.availableLocales()) {
            tts.setLocale(locale);
            for (const QVoice& v : tts.availableVoices())
                list.append({{v.name(), languageTag(v.locale())}, v});
        }
        tts.setLocale(defaultLocale_);
        tts.setVoice(defaultVoice_);
        installed_ = std::move(list);
    }
    return *installed_;
}

QList<SpeechVoice> QtSpeechSynthesizer::voices()
{
    QList<SpeechVoice> out;
    for (const Installed& i : installed())
        out.append(i.voice);
    return out;
}

std::optional<SpeechVoice> QtSpeechSynthesizer::voiceForLanguage(const QString& code)
{
    const QLocale wanted(code);
    if (wanted.language() == QLocale::C || wanted.language() == QLocale::AnyLanguage)
        return std::nullopt;
    // QLocale resolves old and alternative codes ("iw", "no"), which a plain prefix
    // comparison of tags misses. A voice of the wanted region beats the first one found.
    const Installed* best = nullptr;
    for (const Installed& i : installed()) {
        const QLocale l = i.qtVoice.locale();
        if (l.language() != wanted.language())
            continue;
        if (l.territory() == wanted.territory())
            return i.voice;
        if (!best)
            best = &i;
    }
    if (best)
        return best->voice;
    return std::nullopt;
}

void QtSpeechSynthesizer::speak(
    const QString& text, const std::optional<SpeechVoice>& voice, double rate)
{
    QTextToSpeech& tts = engine();
    const QVoice* chosen = nullptr;
    if (voice) {
        const auto& list = installed();
        auto it = std::find_if(
            list.cbegin(), list.cend(), [&](const Installed& i) { return i.voice == *voice; });
        if (it != list.cend())
            chosen = &it->qtVoice;
    }
    if (chosen) {
        tts.setLocale(chosen->locale());
        tts.setVoice(*chosen);
    } else {
        tts.setLocale(defaultLocale_);
        tts.setVoice(defaultVoice_);
    }
    tts.setRate(qtRate(rate));
    hasSpoken_ = true;
    tts.say(text);
}

void QtSpeechSynthesizer::stopSpeaking()
{
    if (engine_)
        engine_->stop(QTextToSpeech::BoundaryHint::Immediate);
}

bool QtSpeechSynthesizer::isSpeaking() const
{
    return engine_ && engine_->state() == QTextToSpeech::Speaking;
}

QString QtSpeechSynthesizer::languageTag(const QLocale& locale)
{
    return locale.name().replace(u'_', u'-');
}

double QtSpeechSynthesizer::qtRate(double factor)
{
    if (!(factor > 0))
        return 0;
    // Below normal a rate r stretches every sound by 1 - 2r, above it by 1 - r·100/175
    // (speech-dispatcher's multipliers, which Qt's flite engine copies); a speed factor
    // is the inverse of that stretch.
    const double stretch = 1 / factor;
    const double rate = factor < 1 ? (1 - stretch) / 2 : (1 - stretch) * 175 / 100;
    return std::clamp(rate, -1.0, 1.0);
}
