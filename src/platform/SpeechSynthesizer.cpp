#include "platform/SpeechSynthesizer.h"

#include "platform/linux/QtSpeechSynthesizer.h"

SpeechSynthesizer& SpeechSynthesizer::shared()
{
    static QtSpeechSynthesizer instance;
    return instance;
}
