#include "platform/TextRecognizer.h"

#include "platform/linux/TesseractTextRecognizer.h"

TextRecognizer& TextRecognizer::shared()
{
    static TesseractTextRecognizer instance;
    return instance;
}
