// Opening a 24-megapixel photo (6000x4000) as the editor and the clipboard history open
// every picture: milliseconds per opening, for a JPEG, a WebP and a PNG turned by their
// Exif orientation, and a 16-bit TIFF; beside Qt's reader alone on the same bytes (what
// opening cost before the one reader: no WebP or PNG turn, no 16-bit tiles) and beside
// ImageMagick's convert decoding the same file to raw pixels, as ratios (below 1: ours is
// faster). The fixtures are made at start in a temporary folder.
#include "bench/OffscreenMain.h"
#include "platform/PictureFiles.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace
{

struct Fixture {
    const char* name;
    QByteArray bytes;
};

QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

// The photo in each format, made once.
const std::vector<Fixture>& fixtures()
{
    static const std::vector<Fixture> made = [] {
        QImage photo(6000, 4000, QImage::Format_RGB32);
        for (int y = 0; y < photo.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(photo.scanLine(y));
            for (int x = 0; x < photo.width(); ++x)
                line[x] = qRgb((x * 7 + y) % 256, (y * 3) % 256, ((x ^ y) * 5) % 256);
        }
        std::vector<Fixture> list;
        const QString base = folder().filePath("photo");
        for (const char* format : {"jpg", "webp", "png"}) {
            const QString path = base + "." + format;
            photo.save(path, format, 90);
            QProcess::execute(
                "exiftool", {"-q", "-overwrite_original", "-n", "-Orientation=6", path});
        }
        QProcess::execute("convert", {base + ".png", "-depth", "16", base + "16.tif"});
        for (const char* name : {"photo.jpg", "photo.webp", "photo.png", "photo16.tif"}) {
            QFile file(folder().filePath(name));
            file.open(QIODevice::ReadOnly);
            list.push_back({name, file.readAll()});
        }
        return list;
    }();
    return made;
}

void BM_OpenPhoto(benchmark::State& state)
{
    const Fixture& fixture = fixtures()[size_t(state.range(0))];
    state.SetLabel(fixture.name);
    double ours = 0, qtAlone = 0, magick = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        const OpenedPicture opened = openPicture(fixture.bytes, kLargestPicturePixels);
        ours += clock.nsecsElapsed() / 1e6;
        benchmark::DoNotOptimize(opened.image.constBits());

        clock.restart();
        QBuffer buffer;
        buffer.setData(fixture.bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        reader.setAutoTransform(true);
        reader.setAllocationLimit(1024);
        const QImage alone = reader.read();
        qtAlone += clock.nsecsElapsed() / 1e6;
        benchmark::DoNotOptimize(alone.constBits());

        clock.restart();
        QProcess::execute("convert",
            {folder().filePath(fixture.name), "-auto-orient", "-depth", "8", "rgba:/dev/null"});
        magick += clock.nsecsElapsed() / 1e6;
    }
    const double n = double(state.iterations());
    state.counters["ours_ms"] = ours / n;
    state.counters["qt_alone_ms"] = qtAlone / n;
    state.counters["magick_ms"] = magick / n;
    state.counters["ratio_to_magick"] = ours / magick;
    state.counters["ratio_to_qt_alone"] = ours / qtAlone;
}
BENCHMARK(BM_OpenPhoto)->DenseRange(0, 3)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runOffscreenBenchmarks<QGuiApplication>(argc, argv);
}
