// HEVC re-encoding and GIF writing of a 10 s 1280 × 720 clip at 30 fps with sound, each
// beside the ffmpeg command doing the same work on the same file in the same run:
//   build/bench/video_convert_bench
// Both sides get the same four threads (x265 pools=4, four decoder threads), the same
// preset, bit rate and key-frame interval; the GIF sides the same filter graph.
// LongGif writes a 60 s 960 × 540 clip both ways in turns and gives each side's time and
// peak memory, and how far our frames are from ffmpeg's (PSNR; inf: the same pictures).
#include "FfmpegCommand.h"
#include "ProcessStats.h"
#include "bench/OffscreenMain.h"
#include "media/GifExporter.h"
#include "media/HevcCompressor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <fstream>
#include <limits>

namespace
{
constexpr int kThreads = 4;
constexpr double kSeconds = 10;
constexpr double kFps = 30;
constexpr double kBitsPerPixel = 0.045;

const QString& clip()
{
    static const QString path = [] {
        const QString p = benchFolder().path() + "/clip.mp4";
        ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=30", "-f", "lavfi", "-i",
            "sine=frequency=440:sample_rate=48000", "-t", QString::number(kSeconds), "-c:v",
            "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", "-g", "60", "-c:a", "aac",
            "-ac", "2", p});
        return p;
    }();
    return path;
}

void finish(benchmark::State& state, const QString& out)
{
    if (!QFile::exists(out))
        state.SkipWithError("no output");
    state.counters["fps"] = benchmark::Counter(
        kSeconds * kFps * double(state.iterations()), benchmark::Counter::kIsRate);
}

void Compress(benchmark::State& state)
{
    const QString out = benchFolder().path() + "/ours.mp4";
    for (auto _ : state)
        if (!compressHevc(clip().toStdString(), out.toStdString(), kBitsPerPixel, {}, kThreads))
            state.SkipWithError("compression failed");
    finish(state, out);
}

void CompressFfmpeg(benchmark::State& state)
{
    const QString out = benchFolder().path() + "/ffmpeg.mp4";
    const auto plan = planHevc(1280, 720, float(kFps), kBitsPerPixel);
    for (auto _ : state)
        ffmpeg({"-threads", QString::number(kThreads), "-i", clip(), "-c:v", "libx265", "-preset",
            "fast", "-b:v", QString::number(plan.bitRate), "-g", QString::number(plan.keyInterval),
            "-x265-params",
            QString("log-level=error:pools=%1:keyint=%2").arg(kThreads).arg(plan.keyInterval),
            "-tag:v", "hvc1", "-c:a", "copy", out});
    finish(state, out);
}

void Gif(benchmark::State& state)
{
    const QString out = benchFolder().path() + "/ours.gif";
    for (auto _ : state)
        if (!exportGif(clip().toStdString(), out.toStdString(), 12, 800))
            state.SkipWithError("GIF failed");
    finish(state, out);
}

void GifFfmpeg(benchmark::State& state)
{
    const QString out = benchFolder().path() + "/ffmpeg.gif";
    for (auto _ : state)
        ffmpeg({"-i", clip(), "-vf",
            "fps=12,scale=800:450:flags=lanczos,split[a][b];[a]palettegen=stats_mode=full[p];"
            "[b][p]paletteuse",
            "-loop", "0", out});
    finish(state, out);
}

const QString& longClip()
{
    static const QString path = [] {
        const QString p = benchFolder().path() + "/long.mp4";
        ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=960x540:rate=30", "-t", "60", "-c:v", "libx264",
            "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-g", "60", p});
        return p;
    }();
    return path;
}

// The same chain as ours, as one ffmpeg command; its peak memory in KiB through
// /usr/bin/time, -1 on a failure.
long longGifFfmpeg(const QString& out)
{
    QProcess process;
    process.start(QStringLiteral("/usr/bin/time"),
        {"-f", "%M", "ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-i",
            longClip(), "-vf",
            "fps=12,scale=800:450:flags=lanczos,split[a][b];[a]palettegen=stats_mode=full[p];"
            "[b][p]paletteuse",
            "-loop", "0", out});
    if (!process.waitForFinished(-1) || process.exitCode() != 0)
        return -1;
    const QList<QByteArray> lines = process.readAllStandardError().trimmed().split('\n');
    return lines.isEmpty() ? -1 : lines.last().trimmed().toLong();
}

// The mean PSNR of `a`'s frames against `b`'s, as ffmpeg's psnr filter gives it.
double psnr(const QString& a, const QString& b)
{
    QProcess process;
    process.start(QStringLiteral("ffmpeg"),
        {"-hide_banner", "-nostdin", "-i", a, "-i", b, "-lavfi", "[0][1]psnr", "-f", "null", "-"});
    process.waitForFinished(-1);
    const QString text = QString::fromUtf8(process.readAllStandardError());
    const auto m = QRegularExpression("PSNR .*average:(\\S+)").match(text);
    if (!m.hasMatch())
        return -1;
    return m.captured(1) == "inf" ? std::numeric_limits<double>::infinity()
                                  : m.captured(1).toDouble();
}

void LongGif(benchmark::State& state)
{
    const QString ours = benchFolder().path() + "/long-ours.gif";
    const QString theirs = benchFolder().path() + "/long-ffmpeg.gif";
    const qint64 pid = QCoreApplication::applicationPid();
    longClip();
    double ourTime = 0;
    double theirTime = 0;
    long ourPeak = 0;
    long theirPeak = 0;
    for (auto _ : state) {
        // Writing 5 to clear_refs starts the peak afresh from what is in use now.
        std::ofstream("/proc/self/clear_refs") << "5";
        const long before = ProcessStats::residentKiB(pid);
        QElapsedTimer clock;
        clock.start();
        if (!exportGif(longClip().toStdString(), ours.toStdString(), 12, 800))
            state.SkipWithError("GIF failed");
        const double mine = double(clock.nsecsElapsed()) / 1e9;
        ourTime += mine;
        ourPeak = std::max(ourPeak, ProcessStats::peakResidentKiB(pid) - before);
        clock.restart();
        theirPeak = std::max(theirPeak, longGifFfmpeg(theirs));
        theirTime += double(clock.nsecsElapsed()) / 1e9;
        state.SetIterationTime(mine);
    }
    const double n = double(state.iterations());
    state.counters["ffmpeg_s"] = theirTime / n;
    state.counters["speed_vs_ffmpeg"] = theirTime / ourTime;
    state.counters["peak_MiB"] = double(ourPeak) / 1024;
    state.counters["ffmpeg_peak_MiB"] = double(theirPeak) / 1024;
    state.counters["psnr_vs_ffmpeg"] = psnr(ours, theirs);
}

BENCHMARK(Compress)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime();
BENCHMARK(CompressFfmpeg)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime();
BENCHMARK(Gif)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime();
BENCHMARK(GifFfmpeg)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime();
BENCHMARK(LongGif)->Unit(benchmark::kSecond)->Iterations(3)->UseManualTime();
} // namespace

int main(int argc, char** argv)
{
    return runBenchmarks(argc, argv);
}
