#include "platform/linux/TesseractTextRecognizer.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <algorithm>
#include <dlfcn.h>
#include <memory>
// The engine's C interface: the program opens the library on first use, which its C++
// classes (vtables, typeinfo) would not allow.
#include <tesseract/capi.h>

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

struct IteratorFree {
    void operator()(TessResultIterator* it) const { TessResultIteratorDelete(it); }
};
using Iterator = std::unique_ptr<TessResultIterator, IteratorFree>;

struct TextFree {
    void operator()(char* text) const { TessDeleteText(text); }
};

// The text of the iterator's element at `unit`; empty when there is none.
QString textAt(const TessResultIterator* it, TessPageIteratorLevel unit)
{
    const std::unique_ptr<char, TextFree> text(TessResultIteratorGetUTF8Text(it, unit));
    return text ? QString::fromUtf8(text.get()) : QString();
}

// Whether the iterator stands on an element at `unit`: only then has it a box.
bool hasElement(const TessResultIterator* it, TessPageIteratorLevel unit)
{
    int left = 0, top = 0, right = 0, bottom = 0;
    return TessPageIteratorBoundingBox(
        TessResultIteratorGetPageIteratorConst(it), unit, &left, &top, &right, &bottom);
}

// Debian's engine runs on OpenMP, whose threads spin while they wait for work: beside other
// busy programs a reading took ten times as long as on one thread, and on a quiet machine
// one thread reads as fast. The runtime reads OMP_THREAD_LIMIT only as it is loaded, which
// happens with the program (Qt's hashing library brings it), so the limit is set through
// its interface instead: no nested parallel region for the calling thread, which keeps
// every region of the engine on it. The setting belongs to each thread, hence per thread.
void keepOpenMpOnThisThread()
{
    using SetLevels = void (*)(int);
    static const SetLevels setMaxActiveLevels = []() -> SetLevels {
        // Loaded by now: the engine, opened before this is called, needs it.
        void* runtime = dlopen("libgomp.so.1", RTLD_LAZY | RTLD_NOLOAD);
        return runtime ? reinterpret_cast<SetLevels>(dlsym(runtime, "omp_set_max_active_levels"))
                       : nullptr;
    }();
    thread_local bool kept = false;
    if (!kept && setMaxActiveLevels) {
        setMaxActiveLevels(0);
        kept = true;
    }
}

} // namespace

void TesseractTextRecognizer::EngineFree::operator()(tesseract::TessBaseAPI* api) const
{
    TessBaseAPIDelete(api);
}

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
    // Without opening the engine, which start-up asks for and would pay some thirty
    // libraries for: the version the program was built with, and the installed library
    // file with its date, which an update of the engine replaces.
    const QFileInfo library(
        QStringLiteral(VX_TESSERACT_DIR "/libtesseract.so.%1").arg(TESSERACT_MAJOR_VERSION));
    const QString installed = library.exists() ? QFileInfo(library.canonicalFilePath()).fileName()
            + u' ' + library.lastModified().toString(Qt::ISODate)
                                               : QStringLiteral("no library");
    return QStringLiteral("Tesseract %1 (%2) [%3]")
        .arg(QLatin1String(TESSERACT_VERSION_STR), installed, installedLanguages().join(u' '));
}

TesseractTextRecognizer::Engine TesseractTextRecognizer::read(
    const QImage& image, RecognitionLevel level, int& factor)
{
    const QString languages = languagesFor(level, installedLanguages());
    if (languages.isEmpty() || image.isNull())
        return nullptr;
    factor = level == RecognitionLevel::accurate ? upscaleFactor(image) : 1;
    const QImage page = pageFor(image, factor);

    Engine api(TessBaseAPICreate());
    if (!api)
        return nullptr;
    // The engine's notes ("Estimating resolution as …") are of no use to anyone here.
    TessBaseAPISetVariable(api.get(), "debug_file", "/dev/null");
    if (TessBaseAPIInit2(api.get(), QFile::encodeName(dataPath_).constData(),
            languages.toLatin1().constData(), tesseract::OEM_LSTM_ONLY)
        != 0)
        return nullptr;
    TessBaseAPISetPageSegMode(api.get(), tesseract::PSM_AUTO);
    // SetImage copies the pixels, so the page may go once it returns.
    TessBaseAPISetImage(
        api.get(), page.constBits(), page.width(), page.height(), 3, int(page.bytesPerLine()));
    // Screen pixels: 96 per inch, times the enlargement.
    TessBaseAPISetSourceResolution(api.get(), 96 * factor);
    keepOpenMpOnThisThread();
    if (TessBaseAPIRecognize(api.get(), nullptr) != 0)
        return nullptr;
    return api;
}

std::optional<QString> TesseractTextRecognizer::recognize(
    const QImage& image, RecognitionLevel level)
{
    int factor = 1;
    const Engine api = read(image, level, factor);
    if (!api)
        return std::nullopt;

    QStringList lines;
    const Iterator it(TessBaseAPIGetIterator(api.get()));
    if (it && hasElement(it.get(), tesseract::RIL_TEXTLINE)) {
        do {
            const QString line = textAt(it.get(), tesseract::RIL_TEXTLINE).trimmed();
            if (!line.isEmpty())
                lines.append(line);
        } while (TessResultIteratorNext(it.get(), tesseract::RIL_TEXTLINE));
    }
    return lines.join(u'\n');
}

std::optional<QList<RecognizedLine>> TesseractTextRecognizer::recognizeLines(
    const QImage& image, RecognitionLevel level)
{
    int factor = 1;
    const Engine api = read(image, level, factor);
    if (!api)
        return std::nullopt;

    // Boxes come in pixels of the enlarged page.
    const auto box = [&](const TessResultIterator* it, TessPageIteratorLevel unit) {
        int left = 0, top = 0, right = 0, bottom = 0;
        if (!TessPageIteratorBoundingBox(
                TessResultIteratorGetPageIteratorConst(it), unit, &left, &top, &right, &bottom))
            return QRectF();
        const double f = factor;
        return QRectF(left / f, top / f, (right - left) / f, (bottom - top) / f);
    };
    QList<RecognizedLine> lines;
    const Iterator it(TessBaseAPIGetIterator(api.get()));
    if (!it || !hasElement(it.get(), tesseract::RIL_SYMBOL))
        return lines;
    const TessPageIterator* page = TessResultIteratorGetPageIteratorConst(it.get());
    do {
        if (TessPageIteratorIsAtBeginningOf(page, tesseract::RIL_TEXTLINE) || lines.isEmpty())
            lines.append({QString(), box(it.get(), tesseract::RIL_TEXTLINE), {}});
        else if (TessPageIteratorIsAtBeginningOf(page, tesseract::RIL_WORD)) {
            lines.last().text += u' ';
            lines.last().characterBoxes.append(QRectF());
        }
        const QString text = textAt(it.get(), tesseract::RIL_SYMBOL);
        const QRectF where = box(it.get(), tesseract::RIL_SYMBOL);
        RecognizedLine& line = lines.last();
        line.text += text;
        for (qsizetype i = 0; i < text.size(); ++i)
            line.characterBoxes.append(where);
    } while (TessResultIteratorNext(it.get(), tesseract::RIL_SYMBOL));
    return lines;
}
