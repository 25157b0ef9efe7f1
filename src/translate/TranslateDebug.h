#pragma once

#include <QString>
#include <functional>

class DebugInterpreter;
class OCR;
class QObject;
class QScreen;
class SelectionReader;
class TranslateController;

// Debug commands of the selection reader and the translation popup.
namespace TranslateDebug
{

struct Services {
    SelectionReader& reader;
    OCR& ocr;
    // The popup, once it is made; nothing before.
    std::function<TranslateController*()> popup;
    // The screen the popup opens on for "popup"; nothing when there is none yet.
    std::function<QScreen*()> screen;
    // Shows a text read from an image.
    std::function<void(const QString& text)> showRecognisedText;
    // Results of background work go to it while it lives.
    QObject* context = nullptr;
};

// "strategy" forces the reader's copy method (an empty argument lets it choose again);
// "copyonly" copies the selection and shows it in the popup at the pointer; "hint" shows
// the permission hint at the pointer; "popup" shows the argument in the popup, 150 left of
// and 200 above the centre of the screen; "ocr" reads the text of an image file. The last
// two log what they found.
void addCommands(DebugInterpreter& commands, Services services);

} // namespace TranslateDebug
