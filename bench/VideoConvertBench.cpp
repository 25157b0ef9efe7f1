// HEVC re-encoding and GIF writing of a 10 s 1280 × 720 clip at 30 fps with sound, each
// beside the ffmpeg command doing the same work on the same file in the same run:
//   build/bench/video_convert_bench
// Both sides get the same four threads (x265 pools=4, four decoder threads), the same
// preset, bit rate and key-frame interval; the GIF sides the same filter graph.
#include "FfmpegCommand.h"
#include "media/GifExporter.h"
#include "media/HevcCompressor.h"

#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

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
        if (!vx::compressHevc(clip().toStdString(), out.toStdString(), kBitsPerPixel, {}, kThreads))
            state.SkipWithError("compression failed");
    finish(state, out);
}

void CompressFfmpeg(benchmark::State& state)
{
    const QString out = benchFolder().path() + "/ffmpeg.mp4";
    const auto plan = vx::planHevc(1280, 720, float(kFps), kBitsPerPixel);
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
        if (!vx::exportGif(clip().toStdString(), out.toStdString(), 12, 800))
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

BENCHMARK(Compress)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime();
BENCHMARK(CompressFfmpeg)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime();
BENCHMARK(Gif)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime();
BENCHMARK(GifFfmpeg)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
