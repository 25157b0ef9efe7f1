// How much a meeting's speech recognition costs, beside the engine alone on the same sound.
// The five natural recordings of the recogniser's test data (about 30 s of speech with
// pauses between them) go through a channel's whole path (48 kHz buffers into the channel
// pipeline, its file, utterance cutting, resampling, decoding), alone and with the other
// channel at the same time; then a minute of silence does the same. The reference is
// `pocketsphinx_continuous` with our decoder settings on the same sound at 16 kHz, one
// process per channel, side by side as the channels run (two decoders at once share the
// processor's caches, and each pays for it), its model load (timed on a fifth of a second
// of sound) taken off. The engine runs just before ours and again just after, and the
// reference is the mean of the two, since a machine's load drifts within a run.
// Counters: CPU seconds per second of sound (cpu_per_s) and the ratio to the engine's
// (ratio; the goal is at most 1.2); rtf is wall time per second of sound.
//   build/bench/speech_recognition_bench
#include "bench/OffscreenMain.h"
#include "media/Resampler.h"
#include "media/SoundFile.h"
#include "meeting/recorder/ChannelPipeline.h"
#include "meeting/recorder/MeetingAudioFormat.h"
#include "meeting/recorder/OnDeviceTranscriber.h"
#include "platform/SpeechDecoder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include <random>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace
{
constexpr int step = MeetingAudio::sampleRate / 50; // the captures' 20 ms buffers

double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Sound {
    std::vector<AudioBuffer> buffers; // 48 kHz mono float, 20 ms each
    QByteArray pcm16k; // the same at 16 kHz, 16-bit
    double seconds() const { return double(buffers.size()) / 50; }
};

Sound fromSamples(const std::vector<float>& at16k)
{
    Sound sound;
    for (float s : at16k) {
        const auto v = int16_t(std::clamp(s, -1.0f, 1.0f) * 32767);
        sound.pcm16k.append(reinterpret_cast<const char*>(&v), 2);
    }
    const auto whole = AudioBuffer::monoFloat(16000, at16k);
    const auto converted = Resampler::create(whole.format, MeetingAudio::format())
                               ->convert(whole, whole.frames * 3 + 64);
    for (int64_t at = 0; at < converted->frames; at += step) {
        const int64_t n = std::min<int64_t>(step, converted->frames - at);
        sound.buffers.push_back(AudioBuffer::monoFloat(MeetingAudio::sampleRate,
            std::vector<float>(converted->floats() + at, converted->floats() + at + n)));
    }
    return sound;
}

const Sound& speech()
{
    static const Sound sound = [] {
        std::vector<float> all;
        const QDir folder(QStringLiteral("/usr/share/pocketsphinx/test/data/librivox"));
        for (const QString& name : folder.entryList({QStringLiteral("*.wav")}, QDir::Files)) {
            auto reader = SoundFileReader::open(folder.filePath(name).toStdString());
            std::vector<float> samples(size_t(reader->frames()));
            samples.resize(
                size_t(std::max<int64_t>(0, reader->read(samples.data(), reader->frames()))));
            all.insert(all.end(), samples.begin(), samples.end());
            all.insert(all.end(), size_t(16000 * 1.2), 0.0f); // a pause between turns
        }
        return fromSamples(all);
    }();
    return sound;
}

// A quiet room: faint noise, as a microphone gives between words.
const Sound& silence()
{
    static const Sound sound = [] {
        std::mt19937 random(3);
        std::normal_distribution<float> noise(0, 0.0005f);
        std::vector<float> samples(16000 * 60);
        for (float& s : samples)
            s = noise(random);
        return fromSamples(samples);
    }();
    return sound;
}

struct Cost {
    double cpu = 0;
    double wall = 0;
};

std::shared_ptr<OnDeviceTranscriber> loadedTranscriber(std::atomic<size_t>& words)
{
    auto transcriber = std::make_shared<OnDeviceTranscriber>(
        QStringLiteral("en-US"),
        [](QString* error) { return SpeechDecoder::create(QStringLiteral("en-US"), {}, error); },
        1000000);
    transcriber->start(
        [&](const LivePiece& p) { words += p.isFinal ? size_t(p.text.count(u' ') + 1) : 0; }, {},
        {});
    return transcriber;
}

// One channel's path from the first buffer to the last piece.
double throughChannel(const Sound& sound, const QString& file,
    const std::shared_ptr<OnDeviceTranscriber>& transcriber)
{
    auto clock = std::make_shared<MeetingClock>();
    clock->start();
    const auto begin = std::chrono::steady_clock::now();
    {
        ChannelPipeline pipeline(MeetingChannel::me, clock, file.toStdString());
        pipeline.setTranscriber(transcriber);
        for (const auto& buffer : sound.buffers)
            while (!pipeline.submit(buffer))
                pipeline.waitIdle();
        pipeline.waitIdle();
    }
    transcriber->finish();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

// The models load before the CPU time is taken, as the engine's load is taken off too.
Cost ours(const Sound& sound, int channels)
{
    QTemporaryDir dir;
    std::atomic<size_t> words = 0;
    std::vector<std::shared_ptr<OnDeviceTranscriber>> transcribers;
    for (int c = 0; c < channels; ++c)
        transcribers.push_back(loadedTranscriber(words));
    const double cpu0 = cpuSeconds(RUSAGE_SELF);
    double wall = 0;
    std::vector<std::thread> others;
    for (int c = 1; c < channels; ++c)
        others.emplace_back([&, c] {
            throughChannel(sound, dir.filePath(QStringLiteral("%1.caf").arg(c)), transcribers[c]);
        });
    wall = throughChannel(sound, dir.filePath(QStringLiteral("0.caf")), transcribers[0]);
    for (auto& t : others)
        t.join();
    const double cpu = cpuSeconds(RUSAGE_SELF) - cpu0;
    benchmark::DoNotOptimize(words.load());
    return {cpu, wall};
}

// The engine's own program on the same sound, `copies` of it at the same time as a
// meeting's channels run; CPU seconds of the children.
double engineCpu(const QByteArray& pcm, int copies)
{
    QTemporaryDir dir;
    const QString raw = dir.filePath(QStringLiteral("sound.raw"));
    QFile out(raw);
    out.open(QIODevice::WriteOnly);
    out.write(pcm);
    out.close();
    const QString model = QStringLiteral("/usr/share/pocketsphinx/model/en-us/");
    const double cpu0 = cpuSeconds(RUSAGE_CHILDREN);
    std::vector<std::unique_ptr<QProcess>> engines;
    for (int i = 0; i < copies; ++i) {
        engines.push_back(std::make_unique<QProcess>());
        engines.back()->start(QStringLiteral("pocketsphinx_continuous"),
            {"-infile", raw, "-hmm", model + "en-us", "-dict", model + "cmudict-en-us.dict", "-lm",
                model + "en-us.lm.bin", "-fwdflat", "no", "-maxhmmpf", "3000", "-pl_window", "10",
                "-logfn", "/dev/null"});
    }
    bool ok = true;
    for (auto& engine : engines)
        ok = engine->waitForFinished(-1) && engine->exitCode() == 0 && ok;
    return ok ? cpuSeconds(RUSAGE_CHILDREN) - cpu0 : -1;
}

// The engine on `sound` in `channels` processes side by side, less their model loads.
double engineCpuPerSecond(const Sound& sound, int channels)
{
    const double load = engineCpu(sound.pcm16k.left(16000 / 5 * 2), channels);
    const double whole = engineCpu(sound.pcm16k, channels);
    return (whole - load) / sound.seconds();
}

void report(benchmark::State& state, const Sound& sound, int channels)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pocketsphinx_continuous")).isEmpty()) {
        state.SkipWithError("pocketsphinx_continuous is not installed (Debian: pocketsphinx)");
        return;
    }
    Cost cost;
    double before = 0;
    double after = 0;
    for (auto _ : state) {
        state.PauseTiming();
        before = engineCpuPerSecond(sound, channels);
        state.ResumeTiming();
        cost = ours(sound, channels);
        state.PauseTiming();
        after = engineCpuPerSecond(sound, channels);
        state.ResumeTiming();
    }
    // The engine runs on both sides of ours, so that a load that rises or falls during
    // the run weighs on both alike.
    const double reference = (before + after) / 2;
    const double perSecond = cost.cpu / sound.seconds();
    state.counters["cpu_per_s"] = perSecond;
    state.counters["engine_cpu_per_s"] = reference;
    state.counters["engine_before"] = before;
    state.counters["engine_after"] = after;
    state.counters["ratio"] = perSecond / std::max(reference, 1e-6);
    state.counters["rtf"] = cost.wall / sound.seconds();
}

void OneChannel(benchmark::State& state)
{
    report(state, speech(), 1);
}
BENCHMARK(OneChannel)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

void BothChannels(benchmark::State& state)
{
    report(state, speech(), 2);
}
BENCHMARK(BothChannels)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

void BothChannelsSilent(benchmark::State& state)
{
    report(state, silence(), 2);
}
BENCHMARK(BothChannelsSilent)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
} // namespace

int main(int argc, char** argv)
{
    return runBenchmarks(argc, argv);
}
