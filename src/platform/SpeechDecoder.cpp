#include "platform/SpeechDecoder.h"

#include "platform/linux/PocketSphinxDecoder.h"

QString SpeechDecoder::defaultModelRoot()
{
    return QStringLiteral("/usr/share/pocketsphinx/model");
}

bool SpeechDecoder::hasModel(const QString& locale, const QString& modelRoot)
{
    return !PocketSphinxDecoder::modelFor(locale, modelRoot).acoustic.isEmpty();
}

std::unique_ptr<SpeechDecoder> SpeechDecoder::create(
    const QString& locale, const QStringList& vocabulary, QString* error, const QString& modelRoot)
{
    const auto model = PocketSphinxDecoder::modelFor(locale, modelRoot);
    if (model.acoustic.isEmpty()) {
        if (error)
            *error = QStringLiteral("no speech model for %1").arg(locale);
        return nullptr;
    }
    return PocketSphinxDecoder::load(model, vocabulary, error);
}
