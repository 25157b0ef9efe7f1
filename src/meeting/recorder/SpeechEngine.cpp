#include "meeting/recorder/SpeechEngine.h"

#include "core/TextLookup.h"
#include "meeting/recorder/LegacyTranscriber.h"
#include "platform/SpeechDecoder.h"

QString speechEngineLabel(SpeechEngineKind kind)
{
    switch (kind) {
    case SpeechEngineKind::onDevice:
        return L("Nhận dạng trên máy · PocketSphinx");
    case SpeechEngineKind::unsupported:
        break;
    }
    return L("Máy tính này chưa nghe được ngôn ngữ này");
}

SpeechEngineKind detectSpeechEngine(const QString& locale)
{
    return SpeechDecoder::hasModel(locale) ? SpeechEngineKind::onDevice
                                           : SpeechEngineKind::unsupported;
}

std::shared_ptr<LiveTranscriber> makeLiveTranscriber(
    const QString& locale, const QStringList& vocabulary)
{
    if (detectSpeechEngine(locale) == SpeechEngineKind::unsupported)
        return nullptr;
    return LegacyTranscriber::forLocale(locale, vocabulary);
}
