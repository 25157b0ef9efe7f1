// How much a meeting's speech recognition costs, beside the engine alone on the same sound.
// The five natural recordings of the recogniser's test data (about 30 s of speech with
// pauses between them) go through a channel's whole path (48 kHz buffers into the channel
// pipeline, its file, utterance cutting, resampling, decoding), alone and with the other
// channel at the same time; then a minute of silence does the same. The reference is
// `pocketsphinx_continuous` with our decoder settings on the same sound at 16 kHz, one
// process per channel, side by side as the channels run (two decoders at once share the
// processor's caches, and each pays for it), its model load taken off. The engine decodes
// at the same time as ours, and the two sides swap processors every fifth of a second, so
// that a load that drifts within a run, or weighs on one processor more than another,
// weighs on both sides alike; with `taskset -c A,B` they share the two processors A and B.
// All of our threads (feeding, pipeline, decoder) keep to one processor at a time while the
// engine's one thread has the other, which if anything costs ours.
// OneChannelOneAfterAnother keeps the older order to compare with: the engine just before
// ours and again just after, the reference the mean of the two.
// Counters: CPU seconds per second of sound (cpu_per_s) and the ratio to the engine's
// (ratio; the goal is at most 1.2), worst_round_ratio the highest of the rounds; rtf is
// wall time per second of sound.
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
#include <condition_variable>
#include <cstdio>
#include <fcntl.h>
#include <latch>
#include <memory>
#include <mutex>
#include <random>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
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

std::atomic<size_t> wordsHeard = 0;

// One loaded transcriber per channel.
std::vector<std::shared_ptr<OnDeviceTranscriber>> loadedTranscribers(int channels)
{
    std::vector<std::shared_ptr<OnDeviceTranscriber>> transcribers;
    for (int c = 0; c < channels; ++c) {
        transcribers.push_back(std::make_shared<OnDeviceTranscriber>(
            QStringLiteral("en-US"),
            [](QString* error) {
                return SpeechDecoder::create(QStringLiteral("en-US"), {}, error);
            },
            1000000));
        transcribers.back()->start(
            [](const LivePiece& p) {
                wordsHeard += p.isFinal ? size_t(p.text.count(u' ') + 1) : 0;
            },
            {}, {});
    }
    return transcribers;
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

// The models are loaded before (loadedTranscribers), as the engine's load is taken off too.
Cost ours(const Sound& sound, const std::vector<std::shared_ptr<OnDeviceTranscriber>>& transcribers)
{
    QTemporaryDir dir;
    const double cpu0 = cpuSeconds(RUSAGE_SELF);
    double wall = 0;
    std::vector<std::thread> others;
    for (size_t c = 1; c < transcribers.size(); ++c)
        others.emplace_back([&, c] {
            throughChannel(sound, dir.filePath(QStringLiteral("%1.caf").arg(c)), transcribers[c]);
        });
    wall = throughChannel(sound, dir.filePath(QStringLiteral("0.caf")), transcribers[0]);
    for (auto& t : others)
        t.join();
    const double cpu = cpuSeconds(RUSAGE_SELF) - cpu0;
    benchmark::DoNotOptimize(wordsHeard.load());
    return {cpu, wall};
}

// The engine's own program with our decoder settings, reading 16 kHz 16-bit sound.
QStringList engineArguments(const QString& input)
{
    const QString model = QStringLiteral("/usr/share/pocketsphinx/model/en-us/");
    return {"-infile", input, "-hmm", model + "en-us", "-dict", model + "cmudict-en-us.dict", "-lm",
        model + "en-us.lm.bin", "-fwdflat", "no", "-maxhmmpf", "3000", "-pl_window", "10", "-logfn",
        "/dev/null"};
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
    const double cpu0 = cpuSeconds(RUSAGE_CHILDREN);
    std::vector<std::unique_ptr<QProcess>> engines;
    for (int i = 0; i < copies; ++i) {
        engines.push_back(std::make_unique<QProcess>());
        engines.back()->start(QStringLiteral("pocketsphinx_continuous"), engineArguments(raw));
    }
    bool ok = true;
    for (auto& engine : engines)
        ok = engine->waitForFinished(-1) && engine->exitCode() == 0 && ok;
    return ok ? cpuSeconds(RUSAGE_CHILDREN) - cpu0 : -1;
}

// The engine on `sound` in `channels` processes side by side, less their model loads,
// which are timed on a run over a fifth of a second of sound.
double engineCpuPerSecond(const Sound& sound, int channels)
{
    const double load = engineCpu(sound.pcm16k.left(16000 / 5 * 2), channels);
    const double whole = engineCpu(sound.pcm16k, channels);
    return (whole - load) / sound.seconds();
}

// CPU seconds a running single-threaded process has used so far.
double processCpuSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/schedstat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    return stat.readAll().split(' ').value(0).toDouble() / 1e9;
}

// The engine decoding from pipes, `copies` of it side by side. The engine opens its input
// only once its model has loaded, so a copy that opens its pipe has done all of its loading:
// the CPU it has used by then is taken off, and the sound starts to flow at a moment of our
// choosing.
class PipedEngineRun
{
public:
    PipedEngineRun(const QByteArray& pcm, int copies)
        : pcm_(pcm)
        , loaded_(copies)
    {
        cpu0_ = cpuSeconds(RUSAGE_CHILDREN);
        for (int i = 0; i < copies; ++i) {
            const QString pipe = dir_.filePath(QStringLiteral("sound%1.raw").arg(i));
            mkfifo(QFile::encodeName(pipe).constData(), 0600);
            engines_.push_back(std::make_unique<QProcess>());
            engines_.back()->start(
                QStringLiteral("pocketsphinx_continuous"), engineArguments(pipe));
            if (!engines_.back()->waitForStarted()) {
                ok_ = false;
                loaded_.count_down();
                continue;
            }
            writers_.emplace_back([this, pipe, pid = engines_.back()->processId()] {
                const int fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY);
                loads_ += processCpuSeconds(pid);
                loaded_.count_down();
                for (qsizetype at = 0; fd >= 0 && at < pcm_.size();) {
                    const ssize_t n = ::write(fd, pcm_.constData() + at, size_t(pcm_.size() - at));
                    if (n <= 0)
                        break;
                    at += n;
                }
                if (fd >= 0)
                    ::close(fd);
            });
        }
    }

    std::vector<pid_t> processIds() const
    {
        std::vector<pid_t> ids;
        for (const auto& engine : engines_)
            ids.push_back(pid_t(engine->processId()));
        return ids;
    }

    // Returns once every copy has loaded and is reading its sound.
    void waitLoaded() { loaded_.wait(); }

    // The CPU seconds all copies spent decoding, or -1 when one failed.
    double finish()
    {
        for (auto& writer : writers_)
            writer.join();
        for (auto& engine : engines_)
            ok_ = engine->waitForFinished(-1) && engine->exitCode() == 0 && ok_;
        return ok_ ? cpuSeconds(RUSAGE_CHILDREN) - cpu0_ - loads_ : -1;
    }

private:
    QTemporaryDir dir_;
    const QByteArray& pcm_;
    std::latch loaded_;
    std::atomic<double> loads_ = 0;
    double cpu0_ = 0;
    bool ok_ = true;
    std::vector<std::unique_ptr<QProcess>> engines_;
    std::vector<std::thread> writers_;
};

// Ours on one processor and the engine on the other, swapped every fifth of a second, so
// that neither side keeps to itself a processor that a neighbour on the machine slows down.
// With fewer than two processors to use, everything stays where it is.
class ProcessorSwapper
{
public:
    explicit ProcessorSwapper(std::vector<pid_t> engines)
    {
        sched_getaffinity(0, sizeof allowed_, &allowed_);
        std::vector<int> cpus;
        for (int c = 0; c < CPU_SETSIZE && cpus.size() < 2; ++c)
            if (CPU_ISSET(c, &allowed_))
                cpus.push_back(c);
        if (cpus.size() < 2)
            return;
        thread_ = std::thread([this, cpus, engines] {
            std::unique_lock lock(mutex_);
            for (size_t turn = 0; !stop_; ++turn) {
                place(ourThreads(), cpus[turn % 2]);
                place(engines, cpus[(turn + 1) % 2]);
                wake_.wait_for(lock, std::chrono::milliseconds(200), [this] { return stop_; });
            }
        });
    }

    ~ProcessorSwapper()
    {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        if (!thread_.joinable())
            return;
        thread_.join();
        for (pid_t thread : ourThreads())
            sched_setaffinity(thread, sizeof allowed_, &allowed_);
    }

private:
    static std::vector<pid_t> ourThreads()
    {
        std::vector<pid_t> threads;
        for (const QString& name : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs))
            if (const int id = name.toInt())
                threads.push_back(pid_t(id));
        return threads;
    }

    static void place(const std::vector<pid_t>& threads, int cpu)
    {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        for (pid_t thread : threads)
            sched_setaffinity(thread, sizeof one, &one); // a thread that has ended is skipped
    }

    cpu_set_t allowed_{};
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::thread thread_;
};

void report(benchmark::State& state, const Cost& cost, double reference, const Sound& sound)
{
    const double perSecond = cost.cpu / sound.seconds();
    state.counters["cpu_per_s"] = perSecond;
    state.counters["engine_cpu_per_s"] = reference;
    state.counters["ratio"] = perSecond / std::max(reference, 1e-6);
    state.counters["rtf"] = cost.wall / sound.seconds();
}

bool engineInstalled(benchmark::State& state)
{
    if (!QStandardPaths::findExecutable(QStringLiteral("pocketsphinx_continuous")).isEmpty())
        return true;
    state.SkipWithError("pocketsphinx_continuous is not installed (Debian: pocketsphinx)");
    return false;
}

// The engine runs just before ours and again just after, and the reference is the mean.
// A load that changes between the runs still moves the ratio: see sideBySide.
void oneAfterAnother(benchmark::State& state, const Sound& sound, int channels)
{
    if (!engineInstalled(state))
        return;
    Cost cost;
    double before = 0;
    double after = 0;
    for (auto _ : state) {
        state.PauseTiming();
        before = engineCpuPerSecond(sound, channels);
        state.ResumeTiming();
        const auto transcribers = loadedTranscribers(channels);
        cost = ours(sound, transcribers);
        state.PauseTiming();
        after = engineCpuPerSecond(sound, channels);
        state.ResumeTiming();
    }
    state.counters["engine_before"] = before;
    state.counters["engine_after"] = after;
    report(state, cost, (before + after) / 2, sound);
}

// The engine decodes the same sound at the same time as ours, on the same processors, so
// that both sides see the same load of the machine whatever it does meanwhile, and on the
// same processors in turn (ProcessorSwapper); the engine's model load is taken off exactly
// (PipedEngineRun). Several rounds (VX_SPEECH_ROUNDS, 3 unless set) add up each side's CPU.
void sideBySide(benchmark::State& state, const Sound& sound, int channels)
{
    if (!engineInstalled(state))
        return;
    bool given = false;
    const int asked = qEnvironmentVariableIntValue("VX_SPEECH_ROUNDS", &given);
    const int roundCount = given && asked > 0 ? asked : 3;
    Cost cost;
    double engine = 0;
    double worst = 0;
    for (auto _ : state) {
        for (int r = 0; r < roundCount; ++r) {
            const auto transcribers = loadedTranscribers(channels);
            PipedEngineRun run(sound.pcm16k, channels);
            run.waitLoaded();
            double theirs = 0;
            Cost round;
            {
                ProcessorSwapper swapper(run.processIds());
                round = ours(sound, transcribers);
                theirs = run.finish();
            }
            cost.cpu += round.cpu;
            cost.wall += round.wall;
            engine += theirs;
            worst = std::max(worst, round.cpu / std::max(theirs, 1e-6));
            std::fprintf(stderr, "round %d: ours %.3f s CPU, engine %.3f s CPU, ratio %.3f\n",
                r + 1, round.cpu, theirs, round.cpu / std::max(theirs, 1e-6));
        }
    }
    cost.cpu /= roundCount;
    cost.wall /= roundCount;
    state.counters["worst_round_ratio"] = worst;
    report(state, cost, engine / roundCount / sound.seconds(), sound);
}

void OneChannel(benchmark::State& state)
{
    sideBySide(state, speech(), 1);
}
BENCHMARK(OneChannel)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

void OneChannelOneAfterAnother(benchmark::State& state)
{
    oneAfterAnother(state, speech(), 1);
}
BENCHMARK(OneChannelOneAfterAnother)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

void BothChannels(benchmark::State& state)
{
    sideBySide(state, speech(), 2);
}
BENCHMARK(BothChannels)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

void BothChannelsSilent(benchmark::State& state)
{
    sideBySide(state, silence(), 2);
}
BENCHMARK(BothChannelsSilent)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
} // namespace

int main(int argc, char** argv)
{
    return runBenchmarks(argc, argv);
}
