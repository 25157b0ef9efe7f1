// The editor's preview on a 1080p60 screen recording made as the recorder makes them
// (H.264 High, 6 bits a pixel a second, a key frame every 120 frames, B-frames that no
// picture refers to):
//   taskset -c 2,3 build/bench/preview_bench
// - seek latency: 50 random exact seeks, back to back and 300 ms apart, from the request to
//   the rendered stage picture, worst and median (goal: worst under 150 ms), and the CPU time a
//   seek costs, which a busy machine stretches less than the wall time (VX_SEEK_TRACE=1 prints
//   every seek);
// - the same exact seeks by the ffmpeg command (`-ss` before `-i`, one frame, scaled to
//   the stage), process start included, as the reference on this machine;
// - stepping back 1/30 s at a time from deep inside a group of pictures, per step;
// - preview frames a second at 1x: every frame of two seconds in order, rendered at stage
//   size with a zoom, a pixellated area and the backdrop, and without effects.
#include "FfmpegCommand.h"
#include "ProcessStats.h"
#include "bench/OffscreenMain.h"
#include "media/FrameFeed.h"
#include "media/VideoFrameReader.h"
#include "video/FrameRenderer.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <random>
#include <vector>

namespace
{

constexpr int kFps = 60;
constexpr double kSeconds = 12;
constexpr int kSeeks = 50;
const QSize kStage(1280, 720);

// Made once per run: a moving test picture encoded with the recorder's settings.
const QString& recording()
{
    static const QString path = [] {
        const QString file = benchFolder().path() + "/recording.mp4";
        const int bitRate = std::max(1920 * 1080 * 6, 6'000'000);
        const bool ok = ffmpeg({"-f", "lavfi", "-i",
            QStringLiteral("testsrc2=size=1920x1080:rate=%1").arg(kFps), "-t",
            QString::number(kSeconds), "-c:v", "libx264", "-profile:v", "high", "-preset",
            "superfast", "-b:v", QString::number(bitRate), "-g", "120", "-keyint_min", "120",
            "-sc_threshold", "0", "-x264-params", "b-pyramid=none", "-pix_fmt", "yuv420p", file});
        return ok ? file : QString();
    }();
    return path;
}

std::vector<double> seekTimes()
{
    std::mt19937 random(42);
    std::uniform_real_distribution<double> at(0, kSeconds - 0.1);
    std::vector<double> times(kSeeks);
    for (double& t : times)
        t = at(random);
    return times;
}

std::shared_ptr<FrameRenderer> effects()
{
    auto fx = std::make_shared<FrameRenderer>();
    Segment zoom = Segment::make(SegmentKind::zoom, 0, kSeconds);
    zoom.scale = 1.6;
    Segment blur = Segment::make(SegmentKind::blur, 0, kSeconds);
    VideoEdit edit;
    edit.segments = {zoom, blur};
    edit.backdrop.enabled = true;
    fx->setEdit(edit);
    return fx;
}

std::unique_ptr<FrameFeed> feed(bool withEffects)
{
    auto reader = VideoFrameReader::open(recording().toStdString());
    if (!reader)
        return nullptr;
    FrameFeed::Render render;
    if (withEffects) {
        render = [fx = effects()](const QImage& source, double t, QSize stage) {
            return fx->renderPreview(source, t, stage);
        };
    }
    auto f = std::make_unique<FrameFeed>(std::move(reader), render);
    f->setStageSize(kStage);
    return f;
}

void SeekLatency(benchmark::State& state)
{
    if (recording().isEmpty()) {
        state.SkipWithError("no recording");
        return;
    }
    for (auto _ : state) {
        auto f = feed(true);
        f->waitServed(f->request(0), 10'000);
        std::vector<double> ms;
        const double cpu = ProcessStats::cpuSeconds(getpid());
        for (double t : seekTimes()) {
            if (state.range(0) > 0)
                QThread::msleep(state.range(0));
            QElapsedTimer clock;
            clock.start();
            if (!f->waitServed(f->request(t), 10'000)) {
                state.SkipWithError("seek timed out");
                return;
            }
            ms.push_back(double(clock.nsecsElapsed()) / 1e6);
            if (qEnvironmentVariableIsSet("VX_SEEK_TRACE"))
                fprintf(stderr, "seek %.3f %.1f ms\n", t, ms.back());
        }
        std::sort(ms.begin(), ms.end());
        state.counters["worst_ms"] = ms.back();
        state.counters["median_ms"] = ms[ms.size() / 2];
        state.counters["decoded_per_seek"] = double(f->decodedCount()) / kSeeks;
        state.counters["cpu_ms_per_seek"]
            = (ProcessStats::cpuSeconds(getpid()) - cpu) * 1000 / kSeeks;
        state.SetIterationTime(ms[ms.size() / 2] / 1000);
    }
}
// Back to back, and with a pause before each seek as a person clicking along the timeline
// leaves one (idle processors take a while to get going again).
BENCHMARK(SeekLatency)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->ArgName("pause_ms")
    ->Arg(0)
    ->Arg(300);

void FfmpegSeek(benchmark::State& state)
{
    if (recording().isEmpty()) {
        state.SkipWithError("no recording");
        return;
    }
    const std::vector<double> all = seekTimes();
    // Ten of the same seeks are enough for a median of a command this slow to start.
    const std::vector<double> times(all.begin(), all.begin() + 10);
    for (auto _ : state) {
        std::vector<double> ms;
        const double cpu = ProcessStats::cpuSeconds(getpid(), true);
        for (double t : times) {
            QElapsedTimer clock;
            clock.start();
            if (!ffmpeg({"-ss", QString::number(t, 'f', 4), "-i", recording(), "-frames:v", "1",
                    "-s", QStringLiteral("%1x%2").arg(kStage.width()).arg(kStage.height()), "-f",
                    "null", "-"})) {
                state.SkipWithError("ffmpeg failed");
                return;
            }
            ms.push_back(double(clock.nsecsElapsed()) / 1e6);
        }
        std::sort(ms.begin(), ms.end());
        state.counters["worst_ms"] = ms.back();
        state.counters["median_ms"] = ms[ms.size() / 2];
        // The commands' own CPU time: that of this process hardly moves while it waits.
        state.counters["cpu_ms_per_seek"]
            = (ProcessStats::cpuSeconds(getpid(), true) - cpu) * 1000 / double(times.size());
        state.SetIterationTime(ms[ms.size() / 2] / 1000);
    }
}
BENCHMARK(FfmpegSeek)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

// Stepping back a frame pair at a time (the arrow key's 1/30 s) from deep inside a group of
// pictures, as when looking for the frame to cut at.
void StepBack(benchmark::State& state)
{
    if (recording().isEmpty()) {
        state.SkipWithError("no recording");
        return;
    }
    constexpr int kSteps = 20;
    for (auto _ : state) {
        auto f = feed(true);
        double t = 5.9;
        f->waitServed(f->request(t), 10'000);
        const long long decoded = f->decodedCount();
        std::vector<double> ms;
        for (int i = 0; i < kSteps; ++i) {
            t -= 1.0 / 30;
            QElapsedTimer clock;
            clock.start();
            f->waitServed(f->request(t), 10'000);
            ms.push_back(double(clock.nsecsElapsed()) / 1e6);
        }
        std::sort(ms.begin(), ms.end());
        state.counters["worst_ms"] = ms.back();
        state.counters["median_ms"] = ms[ms.size() / 2];
        state.counters["decoded_per_step"] = double(f->decodedCount() - decoded) / kSteps;
        state.SetIterationTime(ms[ms.size() / 2] / 1000);
    }
}
BENCHMARK(StepBack)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

void PreviewFps(benchmark::State& state)
{
    if (recording().isEmpty()) {
        state.SkipWithError("no recording");
        return;
    }
    const bool withEffects = state.range(0) != 0;
    constexpr int kFrames = 2 * kFps;
    for (auto _ : state) {
        auto f = feed(withEffects);
        f->waitServed(f->request(3.0), 10'000);
        const long faults = ProcessStats::ownMinorFaults();
        QElapsedTimer clock;
        clock.start();
        for (int i = 1; i <= kFrames; ++i)
            f->waitServed(f->request(3.0 + double(i) / kFps), 10'000);
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        state.counters["fps"] = kFrames / seconds;
        state.counters["faults_per_frame"]
            = double(ProcessStats::ownMinorFaults() - faults) / kFrames;
        state.SetIterationTime(seconds / kFrames);
    }
}
BENCHMARK(PreviewFps)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->ArgName("effects")
    ->Arg(1)
    ->Arg(0);

} // namespace

int main(int argc, char** argv)
{
    return runOffscreenBenchmarks<QGuiApplication>(argc, argv);
}
