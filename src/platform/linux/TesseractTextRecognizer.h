#pragma once

#include "platform/TextRecognizer.h"

#include <QStringList>
#include <memory>

namespace tesseract
{
class TessBaseAPI;
}

// Text recognition with Tesseract's LSTM engine. Debian ships only the fast model files,
// so the two levels differ in the languages asked for and in how the image is prepared,
// not in the models.
class TesseractTextRecognizer final : public TextRecognizer
{
public:
    // `dataPath` is the folder of the .traineddata files; by default $TESSDATA_PREFIX, else
    // Debian's folder.
    explicit TesseractTextRecognizer(QString dataPath = defaultDataPath());

    std::optional<QString> recognize(const QImage& image, RecognitionLevel level) override;
    std::optional<QList<RecognizedLine>> recognizeLines(
        const QImage& image, RecognitionLevel level) override;
    QString versionText() override;

    // The language models found in the data folder, by name ("eng", "chi_sim"), sorted.
    QStringList installedLanguages() const;
    // The engine's language list for a level ("vie+eng"), from what is installed; empty
    // when none of the level's languages is.
    static QString languagesFor(RecognitionLevel level, const QStringList& installed);
    static QString defaultDataPath();

private:
    struct EngineFree {
        void operator()(tesseract::TessBaseAPI* api) const;
    };
    using Engine = std::unique_ptr<tesseract::TessBaseAPI, EngineFree>;

    // Runs the engine over `image`; nothing when it cannot. `factor` receives how much
    // the image was enlarged first.
    Engine read(const QImage& image, RecognitionLevel level, int& factor);

    QString dataPath_;
};
