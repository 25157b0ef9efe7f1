// The image analyses on their own, in process:
// - text lines with boxes of a full-screen screenshot of text (1920x1080), read from its
//   PNG file, against the `tesseract` command writing its boxes as TSV with the same
//   languages and page segmentation on the same file; reported as a ratio of wall-clock
//   times (below 1: ours is faster), with the line count of each;
// - face detection and background removal on a picture of one megapixel (the face photo
//   the tests use, enlarged, when the build could fetch it; otherwise a drawn scene).
#include "bench/TextScreenshot.h"
#include "platform/linux/GrabCutSegmenter.h"
#include "platform/linux/OpenCvFaceDetector.h"
#include "platform/linux/TesseractTextRecognizer.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>

namespace
{

QString screenshotPath;
QImage megapixel;

double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Rows of level 4 (text lines) in the command's TSV.
int tsvLines(const QString& tsv)
{
    int count = 0;
    for (const QStringView row : QStringView(tsv).split(u'\n'))
        count += row.startsWith(u"4\t");
    return count;
}

void BM_LineBoxesAgainstTesseractTsv(benchmark::State& state)
{
    TesseractTextRecognizer recognizer;
    double oursTotal = 0;
    double commandTotal = 0;
    int ourLines = 0;
    int commandLines = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        const auto lines
            = recognizer.recognizeLines(QImage(screenshotPath), RecognitionLevel::fast);
        const double ours = seconds(start);
        ourLines = lines ? int(lines->size()) : -1;

        QProcess command;
        command.setStandardErrorFile(QProcess::nullDevice());
        start = std::chrono::steady_clock::now();
        command.start(QStringLiteral("tesseract"),
            {screenshotPath, QStringLiteral("-"), QStringLiteral("-l"), QStringLiteral("vie+eng"),
                QStringLiteral("--psm"), QStringLiteral("3"), QStringLiteral("tsv")});
        command.waitForFinished(120000);
        const double theirs = seconds(start);
        commandLines = tsvLines(QString::fromUtf8(command.readAllStandardOutput()));

        oursTotal += ours;
        commandTotal += theirs;
        state.SetIterationTime(ours);
    }
    state.counters["ours_s"] = oursTotal / double(state.iterations());
    state.counters["command_s"] = commandTotal / double(state.iterations());
    state.counters["ratio"] = oursTotal / commandTotal;
    state.counters["our_lines"] = ourLines;
    state.counters["command_lines"] = commandLines;
}
BENCHMARK(BM_LineBoxesAgainstTesseractTsv)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

void BM_FacesOneMegapixel(benchmark::State& state)
{
    OpenCvFaceDetector detector;
    detector.detect(QImage(64, 64, QImage::Format_RGB32)); // loads the model
    int faces = 0;
    for (auto _ : state)
        faces = int(detector.detect(megapixel).value_or(QList<QRect>()).size());
    state.counters["faces"] = faces;
}
BENCHMARK(BM_FacesOneMegapixel)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_BackgroundRemovalOneMegapixel(benchmark::State& state)
{
    GrabCutSegmenter segmenter;
    for (auto _ : state)
        benchmark::DoNotOptimize(segmenter.foregroundMask(megapixel));
}
BENCHMARK(BM_BackgroundRemovalOneMegapixel)->Unit(benchmark::kMillisecond)->Iterations(5);

QImage megapixelPicture()
{
    const QSize size(1155, 866); // 1.0 megapixel, 4:3
    const QImage photo(QStringLiteral(VX_FACE_PHOTO));
    if (!photo.isNull())
        return photo.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QImage scene(size, QImage::Format_RGB32);
    scene.fill(QColor(200, 210, 220));
    QPainter painter(&scene);
    painter.setBrush(QColor(150, 90, 60));
    painter.drawEllipse(QPoint(577, 433), 250, 300);
    return scene;
}

} // namespace

int main(int argc, char** argv)
{
    return runWithTextScreenshot(argc, argv, [](const QString& path) {
        screenshotPath = path;
        megapixel = megapixelPicture();
    });
}
