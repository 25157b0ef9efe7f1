#include "platform/linux/TesseractTextRecognizer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <algorithm>
#include <memory>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

namespace
{

struct Model {
    const char* name;
    bool latin;
};

// The languages the engine weighs, in order. Vietnamese comes first because its model
// also reads English, while English first drops Vietnamese tone marks ("chào" → "chao").
constexpr Model kModels[] = {
    {"vie", true},
    {"eng", true},
    {"jpn", false},
    {"chi_sim", false},
    {"kor", false},
};

// Files of the data folder that hold no line-recognition model.
bool isModel(const QString& name)
{
    return name != QLatin1String("osd") && name != QLatin1String("equ");
}

// Screen text is often 11–13 px high, below what the engine reads well; small images
// (clips of a few lines, the warm-up image) are enlarged, screenshots are not.
int upscaleFactor(const QImage& image)
{
    const int longer = std::max(image.width(), image.height());
    return longer < 500 ? 3 : longer < 1000 ? 2 : 1;
}

// Transparent pixels would turn black and hide dark text: the image is laid on white.
QImage pageFor(const QImage& image, int factor)
{
    QImage page(image.size() * factor, QImage::Format_RGB888);
    page.fill(Qt::white);
    QPainter painter(&page);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(page.rect(), image);
    painter.end();
    return page;
}

} // namespace

TesseractTextRecognizer::TesseractTextRecognizer(QString dataPath)
    : dataPath_(std::move(dataPath))
{
}

QString TesseractTextRecognizer::defaultDataPath()
{
    const QByteArray prefix = qgetenv("TESSDATA_PREFIX");
    return prefix.isEmpty() ? QStringLiteral("/usr/share/tesseract-ocr/5/tessdata")
                            : QFile::decodeName(prefix);
}

QStringList TesseractTextRecognizer::installedLanguages() const
{
    QStringList names;
    const QFileInfoList files
        = QDir(dataPath_).entryInfoList({QStringLiteral("*.traineddata")}, QDir::Files, QDir::Name);
    for (const QFileInfo& file : files)
        names.append(file.completeBaseName());
    return names;
}

QString TesseractTextRecognizer::languagesFor(RecognitionLevel level, const QStringList& installed)
{
    QStringList chosen;
    for (const Model& model : kModels) {
        const QString name = QLatin1String(model.name);
        if ((model.latin || level == RecognitionLevel::accurate) && installed.contains(name))
            chosen.append(name);
    }
    // Accurate mode reads whatever else the user has installed too.
    if (level == RecognitionLevel::accurate) {
        for (const QString& name : installed) {
            if (isModel(name) && !chosen.contains(name))
                chosen.append(name);
        }
    }
    return chosen.join(u'+');
}

QString TesseractTextRecognizer::versionText()
{
    return QStringLiteral("Tesseract %1 [%2]")
        .arg(QLatin1String(tesseract::TessBaseAPI::Version()), installedLanguages().join(u' '));
}

std::optional<QString> TesseractTextRecognizer::recognize(
    const QImage& image, RecognitionLevel level)
{
    const QString languages = languagesFor(level, installedLanguages());
    if (languages.isEmpty() || image.isNull())
        return std::nullopt;
    const int factor = level == RecognitionLevel::accurate ? upscaleFactor(image) : 1;
    const QImage page = pageFor(image, factor);

    tesseract::TessBaseAPI api;
    // The engine's notes ("Estimating resolution as …") are of no use to anyone here.
    api.SetVariable("debug_file", "/dev/null");
    if (api.Init(QFile::encodeName(dataPath_).constData(), languages.toLatin1().constData(),
            tesseract::OEM_LSTM_ONLY)
        != 0)
        return std::nullopt;
    api.SetPageSegMode(tesseract::PSM_AUTO);
    api.SetImage(page.constBits(), page.width(), page.height(), 3, int(page.bytesPerLine()));
    // Screen pixels: 96 per inch, times the enlargement.
    api.SetSourceResolution(96 * factor);
    if (api.Recognize(nullptr) != 0)
        return std::nullopt;

    QStringList lines;
    const std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
    if (it && !it->Empty(tesseract::RIL_TEXTLINE)) {
        do {
            const std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_TEXTLINE));
            const QString line = text ? QString::fromUtf8(text.get()).trimmed() : QString();
            if (!line.isEmpty())
                lines.append(line);
        } while (it->Next(tesseract::RIL_TEXTLINE));
    }
    return lines.join(u'\n');
}
