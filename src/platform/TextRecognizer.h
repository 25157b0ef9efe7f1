#pragma once

#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>
#include <memory>
#include <optional>

// The two ways the engine is asked to read: `fast` reads the Latin-script languages only;
// `accurate` reads every supported language that is installed and enlarges small images
// first, which costs more time.
enum class RecognitionLevel { fast, accurate };

// One line of recognised text and where it lies, in pixels of the image that was read
// (origin top left).
struct RecognizedLine {
    QString text;
    QRectF rect;
    // The box of each UTF-16 unit of `text`, by index; the spaces the engine puts between
    // words have an empty box.
    QList<QRectF> characterBoxes;
};

// The system's text recognition engine.
class TextRecognizer
{
public:
    virtual ~TextRecognizer() = default;

    // The lines of text found in `image`, in reading order, joined with line feeds; an
    // empty text when there is none; nothing when the engine cannot run (no language
    // model installed, a model that does not load).
    virtual std::optional<QString> recognize(const QImage& image, RecognitionLevel level) = 0;
    // The same reading as recognize(), line by line with the boxes of the lines and of
    // their characters; nothing when the engine cannot run.
    virtual std::optional<QList<RecognizedLine>> recognizeLines(
        const QImage& image, RecognitionLevel level)
        = 0;
    // Names the engine's version and its installed language models, so that it changes
    // whenever either does. Cheap: loads no model.
    virtual QString versionText() = 0;

    static TextRecognizer& shared();

    // The implementation for this system. The services object makes the one instance
    // and owns it; shared() finds it.
    static std::unique_ptr<TextRecognizer> create();
};
