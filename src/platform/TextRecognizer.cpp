#include "platform/TextRecognizer.h"

#include "platform/ServiceSlot.h"
#include "platform/linux/TesseractTextRecognizer.h"

std::unique_ptr<TextRecognizer> TextRecognizer::create()
{
    return std::make_unique<TesseractTextRecognizer>();
}

TextRecognizer& TextRecognizer::shared()
{
    return ServiceSlot<TextRecognizer>::get("TextRecognizer");
}
