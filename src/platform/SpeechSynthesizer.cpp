#include "SpeechSynthesizer.h"

#include "linux/QtSpeechSynthesizer.h"

SpeechSynthesizer& SpeechSynthesizer::shared()
{
    static QtSpeechSynthesizer instance;
    return instance;
}
