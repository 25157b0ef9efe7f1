// Exporting a 10 s 1920 × 1080 clip at 60 fps with sound, with a zoom, a pixellated area
// and a title, beside the ffmpeg command doing the same effects with its filter graph on
// the same file in the same run:
//   build/bench/video_export_bench
// Both sides decode the same file and encode with the same x264 preset and quality, AAC
// sound at the same bit rate and the index moved to the front; each chooses its own
// threads. The filter graph zooms at a constant scale (ours eases into the zoom over its
// first 0.45 s) and draws a square title box.
// Trim exports 26 s of a 30 s 1920 × 1080 clip at 60 fps that changes little from picture
// to picture, as a screen recording does, zoomed into on a click every 5 s for half of
// that, beside `ffmpeg -ss 2 -t 26 -c:v libx264 -preset veryfast -crf 18` on the same
// stretch. With VX_BENCH_KEEP set to a folder, each side's last file is copied there,
// to compare pictures between versions.
#include "FfmpegCommand.h"
#include "bench/OffscreenMain.h"
#include "bench/ProcessStats.h"
#include "media/MovieExport.h"
#include "video/FrameEffects.h"
#include "video/FrameRenderer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cmath>
#include <functional>

namespace
{
constexpr int kW = 1920;
constexpr int kH = 1080;
constexpr double kSeconds = 10;
constexpr double kFps = 60;
constexpr double kZoom = 1.6;
const QPointF kFocus(0.4, 0.45);
const QRectF kArea(0.1, 0.55, 0.3, 0.25);
const char* const kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

const QString& clip()
{
    static const QString path = [] {
        const QString p = benchFolder().path() + "/clip.mp4";
        ffmpeg({"-f", "lavfi", "-i", QString("testsrc2=size=%1x%2:rate=60").arg(kW).arg(kH), "-f",
            "lavfi", "-i", "sine=frequency=440:sample_rate=48000", "-t", QString::number(kSeconds),
            "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", "-g", "120", "-c:a",
            "aac", "-ac", "2", p});
        return p;
    }();
    return path;
}

VideoEdit edit()
{
    Segment zoom = Segment::make(SegmentKind::zoom, 0, kSeconds);
    zoom.scale = kZoom;
    zoom.center = kFocus;
    Segment area = Segment::make(SegmentKind::blur, 0, kSeconds);
    area.rect = kArea;
    area.blurStyle = 0;
    Segment title = Segment::make(SegmentKind::title, 0, kSeconds);
    title.text = QStringLiteral("Velmoratix");
    return {{zoom, area, title}, {}, false};
}

// The same effects as one filter graph: the area pixellated in cells of the renderer's
// size, the zoomed window scaled back to the frame, the title in a dark box.
QString graph()
{
    const int cell = int(std::lround(pixellateCell(kW)));
    const int ax = int(kArea.x() * kW);
    const int ay = int(kArea.y() * kH);
    const int aw = int(kArea.width() * kW);
    const int ah = int(kArea.height() * kH);
    const int ww = int(std::lround(kW / kZoom));
    const int wh = int(std::lround(kH / kZoom));
    const int wx = int(std::lround(kFocus.x() * kW - ww / 2.0));
    const int wy = int(std::lround(kFocus.y() * kH - wh / 2.0));
    return QString("[0:v]split[a][b];"
                   "[b]crop=%1:%2:%3:%4,scale=%5:%6:flags=area,scale=%1:%2:flags=neighbor[px];"
                   "[a][px]overlay=%3:%4,crop=%7:%8:%9:%10,scale=%11:%12:flags=bilinear,"
                   "drawtext=fontfile=%13:text=Velmoratix:fontsize=54:fontcolor=white:"
                   "box=1:boxcolor=black@0.68:boxborderw=30:x=(w-text_w)/2:y=h-86-text_h[out]")
        .arg(aw)
        .arg(ah)
        .arg(ax)
        .arg(ay)
        .arg(std::max(1, aw / cell))
        .arg(std::max(1, ah / cell))
        .arg(ww)
        .arg(wh)
        .arg(wx)
        .arg(wy)
        .arg(kW)
        .arg(kH)
        .arg(QLatin1String(kFont));
}

bool ours(const QString& out)
{
    static const MovieExportSpec spec = [] {
        MovieExportSpec spec;
        spec.source = clip().toStdString();
        spec.pieces = {{0, kSeconds, 1}};
        spec.sound.source = spec.source;
        auto fx = std::make_shared<FrameRenderer>();
        const VideoEdit e = edit();
        fx->setEdit(e);
        spec.render = [fx, e](const QImage& frame, double t) { return fx->render(frame, e, t); };
        return spec;
    }();
    std::string error;
    if (!exportMovie(spec, out.toStdString(), {}, &error))
        fprintf(stderr, "export failed: %s\n", error.c_str());
    return error.empty();
}

bool theirs(const QString& out)
{
    return ffmpeg({"-i", clip(), "-filter_complex", graph(), "-map", "[out]", "-map", "0:a", "-c:v",
        "libx264", "-preset", "veryfast", "-crf", "18", "-pix_fmt", "yuv420p", "-c:a", "aac",
        "-b:a", "192k", "-ac", "2", "-ar", "48000", "-movflags", "+faststart", out});
}

struct Cost {
    double seconds = 0;
    // Our own CPU time, or that of the ffmpeg process once it has ended: on a busy machine
    // the fairer comparison, since the wall time then depends on the other work.
    double cpu = 0;
};

// Encoded as the screen recorder encodes: superfast at its bit rate, a key frame every
// 120 pictures, no scene cuts, no B-frame pyramid.
const QString& screenClip()
{
    static const QString path = [] {
        const QString p = benchFolder().path() + "/screen.mp4";
        ffmpeg({"-f", "lavfi", "-i", "testsrc=size=1920x1080:rate=60", "-f", "lavfi", "-i",
            "sine=frequency=440:sample_rate=48000", "-t", "30", "-c:v", "libx264", "-preset",
            "superfast", "-b:v", "12441600", "-g", "120", "-x264-params",
            "scenecut=0:b-pyramid=none", "-pix_fmt", "yuv420p", "-c:a", "aac", "-ac", "2", p});
        return p;
    }();
    return path;
}

constexpr double kTrimStart = 2;
constexpr double kTrimLength = 26;
constexpr double kScreenFps = 60;

bool oursTrimmed(const QString& out)
{
    static const MovieExportSpec spec = [] {
        MovieExportSpec spec;
        spec.source = screenClip().toStdString();
        spec.pieces = {{kTrimStart, kTrimStart + kTrimLength, 1}};
        spec.sound.source = spec.source;
        // A click every 5 s, each zoomed into for 2.5 s.
        std::vector<Segment> zooms;
        for (double at = 3; at < kTrimStart + kTrimLength; at += 5) {
            Segment zoom = Segment::make(SegmentKind::zoom, at, at + 2.5);
            zoom.scale = 2;
            zoom.center = kFocus;
            zooms.push_back(zoom);
        }
        const VideoEdit e{zooms, {}, false};
        auto fx = std::make_shared<FrameRenderer>();
        fx->setEdit(e);
        spec.render = [fx, e](const QImage& frame, double t) { return fx->render(frame, e, t); };
        spec.renders = [e](double t) { return FrameRenderer::changesFrame(e, t); };
        return spec;
    }();
    std::string error;
    if (!exportMovie(spec, out.toStdString(), {}, &error))
        fprintf(stderr, "export failed: %s\n", error.c_str());
    return error.empty();
}

bool theirsTrimmed(const QString& out)
{
    return ffmpeg({"-ss", QString::number(kTrimStart), "-t", QString::number(kTrimLength), "-i",
        screenClip(), "-c:v", "libx264", "-preset", "veryfast", "-crf", "18", "-pix_fmt", "yuv420p",
        "-c:a", "aac", "-b:a", "192k", "-ac", "2", "-ar", "48000", "-movflags", "+faststart", out});
}

Cost measure(const std::function<bool()>& run, bool* ok, bool child)
{
    const qint64 pid = QCoreApplication::applicationPid();
    const auto cpu = [pid, child] {
        return child ? ProcessStats::cpuSeconds(pid, true) - ProcessStats::cpuSeconds(pid)
                     : ProcessStats::cpuSeconds(pid);
    };
    const double before = cpu();
    QElapsedTimer clock;
    clock.start();
    *ok = run() && *ok;
    return {double(clock.nsecsElapsed()) / 1e9, cpu() - before};
}

// Each iteration runs both sides back to back, in turns, so that both meet the same load
// of the machine; the time is ours, the counters give ffmpeg's, the ratio and the CPU
// time each side spent per export.
// The clip is written before the clock starts.
void compare(benchmark::State& state, const QString& name, const QString& clip,
    const std::function<bool(const QString&)>& ours,
    const std::function<bool(const QString&)>& theirs, double seconds, double fps)
{
    if (!QFile::exists(clip))
        state.SkipWithError("no clip");
    const QString ourFile = benchFolder().path() + "/ours.mp4";
    const QString theirFile = benchFolder().path() + "/ffmpeg.mp4";
    double ourTotal = 0;
    double theirTotal = 0;
    double ourCpu = 0;
    double theirCpu = 0;
    bool ok = true;
    bool oursFirst = true;
    for (auto _ : state) {
        Cost a;
        Cost b;
        if (oursFirst) {
            a = measure([&] { return ours(ourFile); }, &ok, false);
            b = measure([&] { return theirs(theirFile); }, &ok, true);
        } else {
            b = measure([&] { return theirs(theirFile); }, &ok, true);
            a = measure([&] { return ours(ourFile); }, &ok, false);
        }
        oursFirst = !oursFirst;
        ourTotal += a.seconds;
        theirTotal += b.seconds;
        ourCpu += a.cpu;
        theirCpu += b.cpu;
        state.SetIterationTime(a.seconds);
    }
    if (!ok)
        state.SkipWithError("an export failed");
    if (const QString keep = qEnvironmentVariable("VX_BENCH_KEEP"); !keep.isEmpty()) {
        for (const QString& file : {ourFile, theirFile}) {
            const QString to = keep + "/" + name + "-" + QFileInfo(file).fileName();
            QFile::remove(to);
            QFile::copy(file, to);
        }
    }
    const double n = double(state.iterations());
    state.counters["ours_fps"] = seconds * fps * n / ourTotal;
    state.counters["ffmpeg_fps"] = seconds * fps * n / theirTotal;
    state.counters["speed_vs_ffmpeg"] = theirTotal / ourTotal;
    state.counters["cpu_s"] = ourCpu / n;
    state.counters["ffmpeg_cpu_s"] = theirCpu / n;
}

void Export(benchmark::State& state)
{
    compare(state, "export", clip(), ours, theirs, kSeconds, kFps);
}
BENCHMARK(Export)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(4);

void Trim(benchmark::State& state)
{
    compare(state, "trim", screenClip(), oursTrimmed, theirsTrimmed, kTrimLength, kScreenFps);
}
BENCHMARK(Trim)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(4);

} // namespace

int main(int argc, char** argv)
{
    return runOffscreenBenchmarks<QGuiApplication>(argc, argv);
}
