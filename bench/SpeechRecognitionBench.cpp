// How fast the on-device speech engine keeps up with a meeting: the five natural
// recordings of the recogniser's test data (about 30 s of speech with pauses) through a
// channel's whole path (48 kHz buffers, resampling, utterance cutting, decoding), alone
// and with the other channel decoding at the same time. The counters are real-time
// factors: seconds of work per second of audio; below 1 keeps up, the goal is 0.3 with
// both channels running.
//   build/bench/speech_recognition_bench
#include "media/Resampler.h"
#include "media/SoundFile.h"
#include "meeting/recorder/LegacyTranscriber.h"
#include "meeting/recorder/MeetingAudioFormat.h"
#include "platform/SpeechDecoder.h"

#include <QDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <thread>

namespace
{
const std::vector<vx::AudioBuffer>& meetingAudio()
{
    static const std::vector<vx::AudioBuffer> buffers = [] {
        std::vector<vx::AudioBuffer> out;
        const QDir folder(QStringLiteral("/usr/share/pocketsphinx/test/data/librivox"));
        const int64_t step = MeetingAudio::sampleRate / 50;
        for (const QString& name : folder.entryList({QStringLiteral("*.wav")}, QDir::Files)) {
            auto reader = vx::SoundFileReader::open(folder.filePath(name).toStdString());
            std::vector<float> samples(size_t(reader->frames()));
            samples.resize(
                size_t(std::max<int64_t>(0, reader->read(samples.data(), reader->frames()))));
            const auto whole = vx::AudioBuffer::monoFloat(reader->sampleRate(), samples);
            const auto converted = vx::Resampler::create(whole.format, MeetingAudio::format())
                                       ->convert(whole, whole.frames * 3 + 64);
            for (int64_t at = 0; at < converted->frames; at += step) {
                const int64_t n = std::min(step, converted->frames - at);
                out.push_back(vx::AudioBuffer::monoFloat(MeetingAudio::sampleRate,
                    std::vector<float>(converted->floats() + at, converted->floats() + at + n)));
            }
            for (int i = 0; i < 60; ++i) // a pause of 1.2 s between speakers' turns
                out.push_back(vx::AudioBuffer::zeros(MeetingAudio::format(), step));
        }
        return out;
    }();
    return buffers;
}

double audioSeconds()
{
    return double(meetingAudio().size()) / 50;
}

// Seconds from the first buffer to the last piece; the model loads before.
double transcribe()
{
    LegacyTranscriber t(
        QStringLiteral("en-US"),
        [](QString* error) { return SpeechDecoder::create(QStringLiteral("en-US"), {}, error); },
        1000000);
    size_t words = 0;
    t.start([&](const LivePiece& p) { words += p.isFinal ? size_t(p.text.count(u' ') + 1) : 0; },
        {}, {});
    const auto begin = std::chrono::steady_clock::now();
    for (const auto& buffer : meetingAudio())
        t.feed(buffer);
    t.finish();
    benchmark::DoNotOptimize(words);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

void OneChannel(benchmark::State& state)
{
    double rtf = 0;
    for (auto _ : state)
        rtf = transcribe() / audioSeconds();
    state.counters["rtf"] = rtf;
}
BENCHMARK(OneChannel)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime();

void BothChannels(benchmark::State& state)
{
    double me = 0;
    double them = 0;
    for (auto _ : state) {
        std::thread other([&] { them = transcribe() / audioSeconds(); });
        me = transcribe() / audioSeconds();
        other.join();
    }
    state.counters["rtf_me"] = me;
    state.counters["rtf_them"] = them;
}
BENCHMARK(BothChannels)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
