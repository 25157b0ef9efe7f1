#include "TextRecognizer.h"

#include "linux/TesseractTextRecognizer.h"

TextRecognizer& TextRecognizer::shared()
{
    static TesseractTextRecognizer instance;
    return instance;
}
