#include "meeting/recorder/SpeechEngine.h"

#include "core/TextLookup.h"
#include "meeting/recorder/OnDeviceTranscriber.h"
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

QString speechModelLocale(const QString& locale)
{
    if (locale == QLatin1String("en") || locale.startsWith(QLatin1String("en-")))
        return QStringLiteral("en-US");
    return locale;
}

SpeechEngineKind detectSpeechEngine(const QString& locale)
{
    return SpeechDecoder::hasModel(speechModelLocale(locale)) ? SpeechEngineKind::onDevice
                                                              : SpeechEngineKind::unsupported;
}

std::shared_ptr<LiveTranscriber> makeLiveTranscriber(
    const QString& locale, const QStringList& vocabulary)
{
    if (detectSpeechEngine(locale) == SpeechEngineKind::unsupported)
        return nullptr;
    return OnDeviceTranscriber::forLocale(speechModelLocale(locale), vocabulary);
}
