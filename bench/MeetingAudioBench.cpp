// Finalising an hour of a meeting channel (24 kHz mono) to AAC, against the ffmpeg
// command doing the same conversion on the same file:
//   taskset -c 2 build/bench/meeting_audio_bench
// The finalisation also decodes the new file once to check it before the recording is
// removed; the command does not.
#include "bench/OffscreenMain.h"
#include "media/SoundFile.h"
#include "meeting/recorder/MeetingAudioFiles.h"

#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cmath>
#include <random>

namespace
{
constexpr int rate = 24000;
constexpr int minutes = 60;

// An hour of something like speech: a wandering tone under noise, with pauses.
const QString& hourOfAudio()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.path() + "/hour.caf";
        auto writer = CafWriter::create(p.toStdString(), rate);
        std::mt19937 random(7);
        std::normal_distribution<float> noise(0, 0.02f);
        std::vector<float> block(rate);
        double phase = 0;
        for (int second = 0; second < minutes * 60; ++second) {
            const bool talking = second % 7 != 0;
            for (int i = 0; i < rate; ++i) {
                phase += 2 * M_PI * (180 + 60 * std::sin(second * 0.3 + i * 0.0004)) / rate;
                block[size_t(i)] = (talking ? 0.3f * float(std::sin(phase)) : 0) + noise(random);
            }
            writer->write(block.data(), rate);
        }
        return p;
    }();
    return path;
}

void Finalise(benchmark::State& state)
{
    const QString& source = hourOfAudio();
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir folder;
        QFile::copy(source, folder.path() + "/me.caf");
        state.ResumeTiming();
        MeetingAudioFiles::finalize(folder.path());
        state.PauseTiming();
        if (!QFile::exists(folder.path() + "/me.m4a") || QFile::exists(folder.path() + "/me.caf"))
            state.SkipWithError("finalisation failed");
        state.ResumeTiming();
    }
}
BENCHMARK(Finalise)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime();

void FfmpegCommand(benchmark::State& state)
{
    const QString& source = hourOfAudio();
    QTemporaryDir folder;
    for (auto _ : state) {
        QProcess ffmpeg;
        ffmpeg.start("ffmpeg",
            {"-nostdin", "-y", "-v", "error", "-i", source, "-c:a", "aac", "-b:a", "48k",
                folder.path() + "/me.m4a"});
        if (!ffmpeg.waitForFinished(-1) || ffmpeg.exitCode() != 0)
            state.SkipWithError("ffmpeg failed");
    }
}
BENCHMARK(FfmpegCommand)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime();
} // namespace

int main(int argc, char** argv)
{
    return runBenchmarks(argc, argv);
}
