#include "platform/SpeechSynthesizer.h"

#include "platform/ServiceSlot.h"
#include "platform/linux/QtSpeechSynthesizer.h"

std::unique_ptr<SpeechSynthesizer> SpeechSynthesizer::create()
{
    return std::make_unique<QtSpeechSynthesizer>();
}

SpeechSynthesizer& SpeechSynthesizer::shared()
{
    return ServiceSlot<SpeechSynthesizer>::get("SpeechSynthesizer");
}
