// Exporting a 10 s 1920 × 1080 clip at 60 fps with sound, with a zoom, a pixellated area
// and a title, beside the ffmpeg command doing the same effects with its filter graph on
// the same file in the same run:
//   build/bench/video_export_bench
// Both sides decode the same file and encode with the same x264 preset and quality, AAC
// sound at the same bit rate and the index moved to the front; each chooses its own
// threads. The filter graph zooms at a constant scale (ours eases into the zoom over its
// first 0.45 s) and draws a square title box.
// Trim exports 26 s of a 30 s 1920 × 1080 clip at 60 fps that changes little from picture
// to picture, as a screen recording does, as it is (plain) and zoomed into on a click
// every 5 s for half of that (zoomed), beside `ffmpeg -ss 2 -t 26 -c:v libx264 -preset veryfast
// -crf 18` on the same stretch. TrimChanging does the same 26 s trim of a 30 s 1080p30
// clip whose every picture changes (testsrc2), beside `ffmpeg -ss 2 -to 28 -c:v libx264
// -preset veryfast -crf 18`, and scores both files. With VX_BENCH_KEEP set to a folder, each side's
// last file is copied there, to compare pictures between versions. Recording exports a 59 s trim of
// a 66 s recording of a real screen made with our own recorder: a terminal log scrolling, an editor
// being typed into, a window dragged about and still stretches between, so that the file has the
// variable timing of a real recording. It needs an X display, and is made once per run before any
// clock starts (or kept at the path in VX_BENCH_RECORDING and reused while that file exists):
//   scripts/x11-session.sh build/bench/video_export_bench --benchmark_filter=Recording
// After the timed runs both sides' files are scored against the source trim with
// ffmpeg's SSIM and PSNR filters (the counters *_ssim and *_psnr).
// The recording is made by the running program itself (its "recfull" and "recstop"
// commands), so that the file is what a user exports: its still stretches written as the
// program writes them and its own panel painted out. Our export writes only the pictures
// the recording holds, so ffmpeg runs with `-fps_mode passthrough` there too, rather than
// making up a constant rate with copies. Each iteration runs both sides, ours first in odd
// iterations and ffmpeg first in even ones.
#include "FfmpegCommand.h"
#include "bench/OffscreenMain.h"
#include "bench/ProcessStats.h"
#include "media/MovieExport.h"
#include "support/AppProcess.h"
#include "video/FrameEffects.h"
#include "video/VideoExport.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdlib>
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

// Our export of `spec` to `out`, saying why where it fails.
bool exportTo(const MovieExportSpec& spec, const QString& out)
{
    std::string error;
    if (!exportMovie(spec, out.toStdString(), {}, &error))
        fprintf(stderr, "export failed: %s\n", error.c_str());
    return error.empty();
}

bool ours(const QString& out)
{
    static const MovieExportSpec spec = [] {
        MovieExportSpec spec;
        spec.source = clip().toStdString();
        spec.pieces = {{0, kSeconds, 1}};
        spec.sound.source = spec.source;
        VideoExport::applyEdit(spec, edit());
        return spec;
    }();
    return exportTo(spec, out);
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
    // The minor page faults of our process, or of the ffmpeg process once it has ended.
    long faults = 0;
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

// The trim as it is, or zoomed into on a click every 5 s, each zoom held for 2.5 s.
bool oursTrimmed(const QString& out, bool zoomed)
{
    const auto make = [](bool zoomed) {
        MovieExportSpec spec;
        spec.source = screenClip().toStdString();
        spec.pieces = {{kTrimStart, kTrimStart + kTrimLength, 1}};
        spec.sound.source = spec.source;
        std::vector<Segment> zooms;
        for (double at = 3; zoomed && at < kTrimStart + kTrimLength; at += 5) {
            Segment zoom = Segment::make(SegmentKind::zoom, at, at + 2.5);
            zoom.scale = 2;
            zoom.center = kFocus;
            zooms.push_back(zoom);
        }
        VideoExport::applyEdit(spec, {zooms, {}, false});
        return spec;
    };
    static const MovieExportSpec plain = make(false);
    static const MovieExportSpec withZooms = make(true);
    return exportTo(zoomed ? withZooms : plain, out);
}

bool theirsTrimmed(const QString& out)
{
    return ffmpeg({"-ss", QString::number(kTrimStart), "-t", QString::number(kTrimLength), "-i",
        screenClip(), "-c:v", "libx264", "-preset", "veryfast", "-crf", "18", "-pix_fmt", "yuv420p",
        "-c:a", "aac", "-b:a", "192k", "-ac", "2", "-ar", "48000", "-movflags", "+faststart", out});
}

// The recorded screen. Seconds from the start of the recording decide what moves: a
// terminal log scrolling, an editor typed into, a window dragged about, and stretches
// where nothing changes at all, as in a real recording.
constexpr int kRecordSeconds = 66;
constexpr double kRecordingTrimStart = 3.5;
constexpr double kRecordingTrimLength = 59;

bool during(double t, std::initializer_list<std::pair<double, double>> stretches)
{
    for (const auto& [from, to] : stretches)
        if (t >= from && t < to)
            return true;
    return false;
}

int recordScreen(const QString& path)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QPlainTextEdit terminal;
    terminal.setStyleSheet("background: #101418; color: #c8e6c9;");
    QFont mono(QStringLiteral("DejaVu Sans Mono"));
    mono.setPixelSize(14);
    terminal.setFont(mono);
    terminal.setGeometry(screen);
    terminal.show();
    QPlainTextEdit editor;
    QFont sans(QStringLiteral("DejaVu Sans"));
    sans.setPixelSize(17);
    editor.setFont(sans);
    editor.setGeometry(screen.x() + 980, screen.y() + 120, 820, 560);
    editor.show();
    QWidget box;
    box.setStyleSheet("background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 #3949ab, "
                      "stop:1 #f06292);");
    box.setGeometry(screen.x() + 200, screen.y() + 600, 420, 300);
    box.show();

    const QStringList steps = {QStringLiteral("compiling"), QStringLiteral("linking"),
        QStringLiteral("moc"), QStringLiteral("testing"), QStringLiteral("packing")};
    const QStringList files = {QStringLiteral("src/media/MovieExport.cpp"),
        QStringLiteral("src/video/FrameRenderer.cpp"), QStringLiteral("src/notch/NotchPanel.cpp"),
        QStringLiteral("src/clipboard/ClipStore.cpp"),
        QStringLiteral("tests/video/tst_export.cpp")};
    const QString prose = QStringLiteral(
        "Ghi chú cuộc họp: bản xuất video phải nhanh như ffmpeg. The export keeps the zoom on "
        "every click, the blurred areas and the titles; only the time it takes should change. "
        "Next steps: measure again on a loaded machine, compare the pictures, write the note. ");

    // The program records, as a user would have it record, started and stopped through its
    // debug commands.
    AppProcess app;
    if (!app.isValid() || !app.useOwnHomeAndRuntimeFolder())
        return 1;
    app.setSetting(QStringLiteral("onboarded"), true);
    app.enableCommands();
    if (!app.startAndWait()) {
        fprintf(stderr, "the program did not start\n");
        return 1;
    }
    const auto movies = [&](const char* pattern) {
        QStringList found;
        QDirIterator it(app.path(QStringLiteral("home")), {pattern}, QDir::Files | QDir::Hidden,
            QDirIterator::Subdirectories);
        while (it.hasNext())
            found << it.next();
        return found;
    };
    // The movie carries a hidden name of its own while it is written.
    bool recording = false;
    bool stopped = false;
    QTimer started;
    QObject::connect(&started, &QTimer::timeout, [&] {
        if (!recording && !movies("*.recording").isEmpty()) {
            recording = true;
            started.stop();
        }
    });
    QElapsedTimer clock;
    int line = 0;
    int typed = 0;
    double lastLine = 0;
    double lastKey = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (!recording)
            return;
        if (!clock.isValid())
            clock.start();
        const double t = clock.elapsed() / 1000.0;
        if (t >= kRecordSeconds) {
            tick.stop();
            app.send("recstop\n");
            stopped = true;
            QCoreApplication::quit();
            return;
        }
        if (during(t, {{0, 14}, {46, 56}}) && t - lastLine >= 0.08) {
            lastLine = t;
            for (int i = 0; i < 3; ++i, ++line)
                terminal.appendPlainText(
                    QStringLiteral("[%1] %2 %3 (%4/412) %5 ms")
                        .arg(t, 8, 'f', 3)
                        .arg(steps[line % steps.size()], files[(line * 7) % files.size()])
                        .arg(line % 412 + 1)
                        .arg((line * 37) % 900));
        }
        if (during(t, {{14, 26}, {56, 66}}) && t - lastKey >= 0.07) {
            lastKey = t;
            if (!editor.isActiveWindow()) {
                editor.raise();
                editor.activateWindow();
            }
            editor.insertPlainText(prose.mid(typed++ % prose.size(), 1));
        }
        if (during(t, {{26, 36}, {46, 56}})) {
            box.raise();
            box.move(screen.x() + 200 + int(600 * (1 + std::sin(t * 1.3))),
                screen.y() + 300 + int(250 * (1 + std::sin(t * 0.9))));
        }
    });
    tick.start(16);
    QTimer::singleShot(1000, [&] {
        app.send("recfull\n");
        started.start(50);
    });
    QTimer::singleShot((kRecordSeconds + 60) * 1000, [] { QCoreApplication::exit(1); });
    QApplication::exec();
    // The finished movie, once nothing is written any more.
    QElapsedTimer finishing;
    finishing.start();
    while (stopped && finishing.elapsed() < 120000
        && !(movies("*.recording").isEmpty() && !movies("*.mp4").isEmpty()))
        QThread::msleep(100);
    const QStringList made = movies("*.mp4");
    if (!stopped || made.size() != 1) {
        fprintf(stderr, "the recording did not finish\n");
        return 1;
    }
    QFile::remove(path);
    return QFile::rename(made.first(), path) ? 0 : 1;
}

// The recording, made in a process of its own on the X display before any clock starts.
const QString& recording()
{
    static const QString path = [] {
        QString p = qEnvironmentVariable("VX_BENCH_RECORDING");
        if (p.isEmpty())
            p = benchFolder().path() + "/recording.mp4";
        if (QFile::exists(p) || qEnvironmentVariableIsEmpty("DISPLAY"))
            return p;
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("QT_QPA_PLATFORM");
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(), {"--record", p});
        child.waitForFinished((kRecordSeconds + 60) * 1000);
        return p;
    }();
    return path;
}

// As the editor exports the recording: without effects, or zoomed into on each click
// as it zooms on its own into a recording's clicks (from half a second before a click to
// 1.8 s after it, at 1.8 times).
MovieExportSpec recordingSpec(bool zoomed)
{
    MovieExportSpec spec;
    spec.source = recording().toStdString();
    spec.pieces = {{kRecordingTrimStart, kRecordingTrimStart + kRecordingTrimLength, 1}};
    spec.sound.source = spec.source;
    std::vector<Segment> zooms;
    if (zoomed) {
        const std::pair<double, QPointF> clicks[]
            = {{6, {0.2, 0.3}}, {12.5, {0.6, 0.15}}, {19, {0.7, 0.2}}, {27, {0.3, 0.7}},
                {33, {0.5, 0.5}}, {48, {0.25, 0.4}}, {53, {0.8, 0.75}}, {60, {0.65, 0.2}}};
        for (const auto& [at, where] : clicks) {
            Segment zoom = Segment::make(SegmentKind::zoom, at - 0.5, at + 1.8);
            zoom.scale = 1.8;
            zoom.center = where;
            zooms.push_back(zoom);
        }
    }
    VideoExport::applyEdit(spec, {zooms, {}, false});
    return spec;
}

bool oursRecording(const QString& out, bool zoomed)
{
    const MovieExportSpec spec = recordingSpec(zoomed);
    return exportTo(spec, out);
}

// Only the pictures the recording holds, as ours writes them: by default ffmpeg would add
// copies of the still ones to make a constant rate.
bool theirsRecording(const QString& out)
{
    return ffmpeg({"-ss", QString::number(kRecordingTrimStart), "-t",
        QString::number(kRecordingTrimLength), "-i", recording(), "-fps_mode", "passthrough",
        "-c:v", "libx264", "-preset", "veryfast", "-crf", "18", "-pix_fmt", "yuv420p", "-c:a",
        "aac", "-b:a", "192k", "-ac", "2", "-ar", "48000", "-movflags", "+faststart", out});
}

// When the first picture of a file's video stream is shown, from the start of the file.
double firstPicture(const QString& path)
{
    QProcess probe;
    probe.start("ffprobe",
        {"-v", "error", "-select_streams", "v", "-show_entries", "stream=start_time", "-of",
            "csv=p=0", path});
    probe.waitForFinished(-1);
    return probe.readAllStandardOutput().trimmed().toDouble();
}

struct Quality {
    double ssim = 0;
    double psnr = 0;
};

// How close an exported file's pictures are to the source stretch it was made from (times
// from the start of the file), both brought to a constant rate first, so that a picture
// held for seconds in the source counts at every frame it is shown.
Quality scoreAgainst(const QString& file, const QString& source, double start, double length,
    double fps = kScreenFps)
{
    QProcess process;
    process.start(QStringLiteral("ffmpeg"),
        {"-hide_banner", "-nostdin", "-i", file, "-i", source, "-lavfi",
            QString("[0:v]fps=%1,setpts=PTS-STARTPTS,split[a][b];"
                    "[1:v]fps=%1,trim=start=%2:duration=%3,setpts=PTS-STARTPTS,split[c][d];"
                    "[a][c]ssim;[b][d]psnr")
                .arg(fps)
                .arg(start)
                .arg(length),
            "-f", "null", "-"});
    process.waitForFinished(-1);
    const QString log = QString::fromUtf8(process.readAllStandardError());
    const auto number = [&log](const char* pattern) {
        const QRegularExpressionMatch m = QRegularExpression(pattern).match(log);
        return m.hasMatch() ? m.captured(1).toDouble() : 0.0;
    };
    return {number(R"(SSIM .* All:([0-9.]+))"), number(R"(PSNR .* average:([0-9.inf]+))")};
}

Cost measure(const std::function<bool()>& run, bool* ok, bool child)
{
    const qint64 pid = QCoreApplication::applicationPid();
    const auto cpu = [pid, child] {
        return child ? ProcessStats::cpuSeconds(pid, true) - ProcessStats::cpuSeconds(pid)
                     : ProcessStats::cpuSeconds(pid);
    };
    const auto faults = [child] {
        return child ? ProcessStats::childMinorFaults() : ProcessStats::ownMinorFaults();
    };
    const double before = cpu();
    const long faultsBefore = faults();
    QElapsedTimer clock;
    clock.start();
    *ok = run() && *ok;
    return {double(clock.nsecsElapsed()) / 1e9, cpu() - before, faults() - faultsBefore};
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
    long ourFaults = 0;
    long theirFaults = 0;
    bool ok = true;
    bool oursFirst = true;
    // The machine's one-minute load as the case starts, for judging the run.
    double load = 0;
    if (getloadavg(&load, 1) != 1)
        load = -1;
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
        ourFaults += a.faults;
        theirFaults += b.faults;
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
    state.counters["load"] = load;
    state.counters["ours_fps"] = seconds * fps * n / ourTotal;
    state.counters["ffmpeg_fps"] = seconds * fps * n / theirTotal;
    state.counters["speed_vs_ffmpeg"] = theirTotal / ourTotal;
    state.counters["cpu_s"] = ourCpu / n;
    state.counters["ffmpeg_cpu_s"] = theirCpu / n;
    // Per picture of the movie: what fresh buffers cost beside the work itself.
    state.counters["faults_per_frame"] = double(ourFaults) / (seconds * fps * n);
    state.counters["ffmpeg_faults_per_frame"] = double(theirFaults) / (seconds * fps * n);
    // Both files' bit rates over the movie's length, to see that equal quality is not
    // bought with a bigger file.
    state.counters["ours_kbps"] = double(QFileInfo(ourFile).size()) * 8 / 1000 / seconds;
    state.counters["ffmpeg_kbps"] = double(QFileInfo(theirFile).size()) * 8 / 1000 / seconds;
}

// The reference is the plain trim either way: ffmpeg's filters cannot ease into a zoom,
// and a zoom is what a user of ffmpeg would have left out.
void Recording(benchmark::State& state, bool zoomed)
{
    compare(
        state, zoomed ? "recording-zoomed" : "recording", recording(),
        [zoomed](const QString& out) { return oursRecording(out, zoomed); }, theirsRecording,
        kRecordingTrimLength, kScreenFps);
    if (!QFile::exists(recording()) || zoomed)
        return;
    // Our times count from the recording's first picture. ffmpeg's keep their distance from
    // the start of the trim, so its first picture, the first one after that start, shows a
    // little into its file: scored from there on, as if from the start of the trim, each of
    // its pictures would be set against the source a few pictures early.
    const QString folder = benchFolder().path();
    for (const auto& [side, file, from] :
        {std::tuple{"ours", "/ours.mp4", kRecordingTrimStart + firstPicture(recording())},
            std::tuple{"ffmpeg", "/ffmpeg.mp4",
                kRecordingTrimStart + firstPicture(folder + "/ffmpeg.mp4")}}) {
        const Quality q = scoreAgainst(folder + file, recording(), from, kRecordingTrimLength);
        state.counters[std::string(side) + "_ssim"] = q.ssim;
        state.counters[std::string(side) + "_psnr"] = q.psnr;
    }
}
BENCHMARK_CAPTURE(Recording, plain, false)
    ->Unit(benchmark::kSecond)
    ->UseManualTime()
    ->Iterations(4);
BENCHMARK_CAPTURE(Recording, zoomed, true)
    ->Unit(benchmark::kSecond)
    ->UseManualTime()
    ->Iterations(1);

void Export(benchmark::State& state)
{
    compare(state, "export", clip(), ours, theirs, kSeconds, kFps);
}
BENCHMARK(Export)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(4);

// The plain trim is the same job on both sides; the zoomed one gives ours more to encode.
void Trim(benchmark::State& state, bool zoomed)
{
    compare(
        state, zoomed ? "trim-zoomed" : "trim", screenClip(),
        [zoomed](const QString& out) { return oursTrimmed(out, zoomed); }, theirsTrimmed,
        kTrimLength, kScreenFps);
}
BENCHMARK_CAPTURE(Trim, plain, false)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(4);
BENCHMARK_CAPTURE(Trim, zoomed, true)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(4);

// A clip whose every picture differs from the one before, at 30 pictures a second, as a
// camera's or a game's: nothing is held, so every picture is decoded and encoded.
constexpr double kChangingFps = 30;
const QString& changingClip()
{
    static const QString path = [] {
        const QString p = benchFolder().path() + "/changing.mp4";
        ffmpeg({"-f", "lavfi", "-i",
            QString("testsrc2=size=%1x%2:rate=%3").arg(kW).arg(kH).arg(kChangingFps), "-t", "30",
            "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", p});
        return p;
    }();
    return path;
}

bool oursChanging(const QString& out)
{
    static const MovieExportSpec spec = [] {
        MovieExportSpec spec;
        spec.source = changingClip().toStdString();
        spec.pieces = {{kTrimStart, kTrimStart + kTrimLength, 1}};
        VideoExport::applyEdit(spec, {{}, {}, false});
        return spec;
    }();
    return exportTo(spec, out);
}

bool theirsChanging(const QString& out)
{
    return ffmpeg(
        {"-ss", QString::number(kTrimStart), "-to", QString::number(kTrimStart + kTrimLength), "-i",
            changingClip(), "-c:v", "libx264", "-preset", "veryfast", "-crf", "18", out});
}

// Timed from the command to the finished file on both sides; then both files are scored
// against the source stretch.
void TrimChanging(benchmark::State& state)
{
    compare(state, "trim-changing", changingClip(), oursChanging, theirsChanging, kTrimLength,
        kChangingFps);
    const QString folder = benchFolder().path();
    for (const auto& [side, file] :
        {std::pair{"ours", "/ours.mp4"}, std::pair{"ffmpeg", "/ffmpeg.mp4"}}) {
        const Quality q
            = scoreAgainst(folder + file, changingClip(), kTrimStart, kTrimLength, kChangingFps);
        state.counters[std::string(side) + "_ssim"] = q.ssim;
        state.counters[std::string(side) + "_psnr"] = q.psnr;
    }
}
BENCHMARK(TrimChanging)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(2);

} // namespace

int main(int argc, char** argv)
{
    if (argc > 2 && QByteArray(argv[1]) == "--record") {
        QApplication app(argc, argv);
        return recordScreen(QString::fromLocal8Bit(argv[2]));
    }
    return runOffscreenBenchmarks<QGuiApplication>(argc, argv);
}
