// From asking a meeting to start to its first sound being kept, with the program's own
// recorder on the session's real sound server and the real speech engine: both captures
// (PulseAudio), both channel pipelines and files, both PocketSphinx models loading.
// Two null sinks stand for the two sides: what one plays is the system sound (its monitor
// is the default monitor), the other's monitor is made the default input, the microphone.
// Into each a train of beeps plays from well before the start: a 40 ms tone every 100 ms
// whose pitch tells which beep it is, its moment of sounding known from the playback
// stream's latency. Each sink is heard once before the first start: a fresh null sink
// answers its monitor only after its first two-second block, which a sound card or a
// sink something plays to does not. Each start records until both channels have a second
// of sound, then stops; the channel files are read afterwards.
// Counters, medians over the starts, in ms or s from the call to start():
//   first_sound_ms_me / _them  the first captured buffer handed to the channel's pipeline;
//   kept_from_s_me / _them     the moment whose sound is the first in the channel's file,
//                              from the first whole beep found in it and its position;
//   model_ready_ms_me / _them  the channel's speech engine ready (its model loaded);
//   recording_ms               the recorder in its recording phase (every step answered);
//   lost_beeps                 beeps missing between the first and the last one in the
//                              files, summed over the starts and both channels.
// Each start also prints a line with its own figures and the recorder's own idea of where
// each file starts (its offset on the meeting clock) beside the one the beeps give.
// Needs the sound server of the test session:
//   scripts/x11-session.sh build/bench/meeting_start_bench
#include "bench/OffscreenMain.h"
#include "media/SoundFile.h"
#include "meeting/library/MeetingPrefs.h"
#include "meeting/recorder/MeetingClock.h"
#include "meeting/recorder/MeetingRecorder.h"
#include "platform/AudioCapture.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <pulse/error.h>
#include <pulse/simple.h>
#include <thread>

namespace
{
constexpr int starts = 5;
constexpr const char* themSink = "vx_bench_them";
constexpr const char* meSink = "vx_bench_me";

double now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

QString pactl(const QStringList& arguments)
{
    QProcess p;
    p.start(QStringLiteral("pactl"), arguments);
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// A beep every 100 ms into one sink, for as long as it lives. The pitch of beep k is
// frequency(k); the moments its beeps began to sound are kept.
class BeepTrain
{
public:
    static constexpr int rate = 48000;
    static constexpr int period = rate / 10; // 100 ms
    static constexpr int length = rate / 25; // 40 ms
    static constexpr int codes = 50;
    static double frequency(int k) { return 300 + 60 * (k % codes); }

    explicit BeepTrain(const char* sink)
    {
        const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, rate, 1};
        // A short buffer, so that a write returns close to when its sound plays.
        pa_buffer_attr attr{};
        attr.maxlength = uint32_t(-1);
        attr.tlength = uint32_t(sizeof(float) * rate / 50);
        attr.prebuf = uint32_t(-1);
        attr.minreq = uint32_t(-1);
        attr.fragsize = uint32_t(-1);
        int error = 0;
        stream_ = pa_simple_new(nullptr, "meeting start bench", PA_STREAM_PLAYBACK, sink, "beeps",
            &spec, nullptr, &attr, &error);
        if (!stream_) {
            error_ = pa_strerror(error);
            return;
        }
        thread_ = std::thread([this] { run(); });
    }
    ~BeepTrain()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        if (stream_)
            pa_simple_free(stream_);
    }
    const std::string& error() const { return error_; }
    std::vector<double> onsets() const
    {
        std::lock_guard guard(lock_);
        return onsets_;
    }

private:
    void run()
    {
        constexpr int chunk = rate / 100;
        std::vector<float> samples(chunk);
        int64_t n = 0;
        while (!stop_) {
            for (int i = 0; i < chunk; ++i) {
                const int64_t s = n + i;
                const int k = int(s / period);
                const int64_t within = s % period;
                float v = 0;
                if (within < length) {
                    // 1 ms ramps keep the beeps free of clicks.
                    const double ramp
                        = std::min({1.0, double(within) / 48, double(length - within) / 48});
                    v = float(
                        0.3 * ramp * std::sin(2 * M_PI * frequency(k) * double(within) / rate));
                }
                samples[size_t(i)] = v;
            }
            int error = 0;
            if (pa_simple_write(stream_, samples.data(), samples.size() * sizeof(float), &error)
                < 0)
                return;
            const double written = now();
            const pa_usec_t latency = pa_simple_get_latency(stream_, &error);
            // The chunk's last sample sounds after the stream's latency.
            const double end = written + double(latency) / 1e6;
            std::lock_guard guard(lock_);
            for (int64_t first = (n + period - 1) / period * period; first < n + chunk;
                 first += period)
                onsets_.push_back(end - double(n + chunk - first) / rate);
            n += chunk;
        }
    }

    pa_simple* stream_ = nullptr;
    std::string error_;
    std::thread thread_;
    std::atomic<bool> stop_ = false;
    mutable std::mutex lock_;
    std::vector<double> onsets_; // by beep number, steady-clock seconds
};

// The first moment something happened, from any thread.
struct Stamp {
    std::atomic<double> at = -1;
    void mark()
    {
        double none = -1;
        at.compare_exchange_strong(none, now());
    }
};

struct Stamps {
    Stamp meSound, themSound, meModel, themModel;
};

// The real captures, with the arrival of their first buffer noted on the way to the
// pipeline.
class TappedMic : public MicCapture
{
public:
    TappedMic(std::unique_ptr<MicCapture> inner, std::shared_ptr<Stamps> stamps)
        : inner_(std::move(inner))
        , stamps_(std::move(stamps))
    {
    }
    std::optional<QString> start() override
    {
        inner_->setOnBuffer([this](const float* samples, int64_t frames, int rate) {
            stamps_->meSound.mark();
            onBuffer_(samples, frames, rate);
        });
        return inner_->start();
    }
    void stop() override { inner_->stop(); }

private:
    std::unique_ptr<MicCapture> inner_;
    std::shared_ptr<Stamps> stamps_;
};

class TappedSystem : public SystemAudioCapture
{
public:
    TappedSystem(std::unique_ptr<SystemAudioCapture> inner, std::shared_ptr<Stamps> stamps)
        : inner_(std::move(inner))
        , stamps_(std::move(stamps))
    {
    }
    std::optional<QString> start(const QStringList& programs) override
    {
        inner_->setOnBuffer([this](const float* samples, int64_t frames, int rate) {
            stamps_->themSound.mark();
            onBuffer_(samples, frames, rate);
        });
        inner_->setOnStop(onStop_);
        return inner_->start(programs);
    }
    void stop() override { inner_->stop(); }

private:
    std::unique_ptr<SystemAudioCapture> inner_;
    std::shared_ptr<Stamps> stamps_;
};

// The real engine, with the moment its start() returned (the model loaded) noted.
class TimedTranscriber : public LiveTranscriber
{
public:
    TimedTranscriber(
        std::shared_ptr<LiveTranscriber> inner, std::shared_ptr<Stamps> stamps, Stamp& stamp)
        : inner_(std::move(inner))
        , stamps_(std::move(stamps))
        , stamp_(stamp)
    {
    }
    QString engineDescription() const override { return inner_->engineDescription(); }
    std::optional<QString> start(
        PieceHandler onPiece, ErrorHandler onError, StatusHandler onStatus) override
    {
        auto error = inner_->start(std::move(onPiece), std::move(onError), std::move(onStatus));
        stamp_.mark();
        return error;
    }
    void feed(const AudioBuffer& buffer) override { inner_->feed(buffer); }
    void finish() override { inner_->finish(); }

private:
    std::shared_ptr<LiveTranscriber> inner_;
    std::shared_ptr<Stamps> stamps_; // keeps `stamp_` alive
    Stamp& stamp_;
};

bool pump(const std::function<bool()>& done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

double goertzel(const std::vector<float>& x, size_t from, size_t n, double f, int rate)
{
    const double w = 2 * M_PI * f / rate;
    const double c = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (size_t i = from; i < from + n; ++i) {
        const double s = x[i] + c * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    return s1 * s1 + s2 * s2 - c * s1 * s2;
}

// What a channel file holds of the beeps.
struct Heard {
    std::optional<double> keptFrom; // seconds after the start of the file's first sample
    int beeps = 0;
    int lost = 0;
    QString error;
};

// `guess`: about when the file's sound began (the first buffer's arrival), to tell apart
// beeps of the same pitch 5 s apart.
Heard listen(const QString& file, const std::vector<double>& onsets, double start, double guess)
{
    Heard heard;
    auto reader = SoundFileReader::open(file.toStdString());
    if (!reader) {
        heard.error = QStringLiteral("no file ") + file;
        return heard;
    }
    const int rate = reader->sampleRate();
    std::vector<float> x(size_t(std::max<int64_t>(0, reader->frames())));
    x.resize(size_t(std::max<int64_t>(0, reader->read(x.data(), int64_t(x.size())))));

    // A beep starts where sound follows at least 10 ms of quiet; one cut by the file's
    // start is not taken.
    const size_t quietNeeded = size_t(rate / 100);
    const size_t window = size_t(rate * 30 / 1000);
    const size_t skip = size_t(rate * 2 / 1000);
    const double perBeep = double(rate) / 10;
    size_t quiet = 0;
    size_t lastQuiet = 0;
    std::vector<std::pair<size_t, int>> found; // position, pitch code
    for (size_t i = 0; i < x.size(); ++i) {
        const float a = std::fabs(x[i]);
        if (a < 0.02f) {
            ++quiet;
            lastQuiet = i;
            continue;
        }
        if (a < 0.05f)
            continue; // a beep's first moments, or noise: neither starts nor ends a quiet
        // The beep began just after the last quiet sample.
        const size_t onset = lastQuiet + 1;
        if (quiet >= quietNeeded && onset + skip + window <= x.size()) {
            int best = 0;
            double bestPower = -1;
            for (int code = 0; code < BeepTrain::codes; ++code) {
                const double p
                    = goertzel(x, onset + skip, window, BeepTrain::frequency(code), rate);
                if (p > bestPower) {
                    bestPower = p;
                    best = code;
                }
            }
            found.emplace_back(onset, best);
        }
        quiet = 0;
    }
    heard.beeps = int(found.size());
    if (found.empty()) {
        float peak = 0;
        for (float v : x)
            peak = std::max(peak, std::fabs(v));
        heard.error = QStringLiteral("no beep in %1 (%2 frames, peak %3)")
                          .arg(file)
                          .arg(x.size())
                          .arg(double(peak));
        return heard;
    }
    // Each beep's pitch follows from the one before it: a file whose pitches disagree
    // was misread, and its first beep cannot be trusted to tell the time.
    int misread = 0;
    for (size_t b = 1; b < found.size(); ++b) {
        const int steps = int(std::lround(double(found[b].first - found[b - 1].first) / perBeep));
        heard.lost += std::max(0, steps - 1);
        if (found[b].second != (found[b - 1].second + steps) % BeepTrain::codes)
            ++misread;
    }
    if (found.size() < 2) {
        heard.error = QStringLiteral("a single beep in ") + file;
        return heard;
    }
    if (misread > 0) {
        heard.error = QStringLiteral("%1 of %2 beeps in %3 have an unexpected pitch")
                          .arg(misread)
                          .arg(found.size())
                          .arg(file);
        return heard;
    }
    const auto [position, code] = found.front();
    std::optional<double> best;
    for (size_t k = size_t(code); k < onsets.size(); k += BeepTrain::codes) {
        const double keptFrom = onsets[k] - double(position) / rate - start;
        if (!best || std::fabs(keptFrom - guess) < std::fabs(*best - guess))
            best = keptFrom;
    }
    if (!best)
        heard.error = QStringLiteral("the first beep of %1 was never played").arg(file);
    heard.keptFrom = best;
    return heard;
}

double median(std::vector<double> v)
{
    if (v.empty())
        return std::nan("");
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

// A null sink renders its first two seconds in one block: whatever records its monitor
// before that block has passed hears nothing until it has. A sound card, or a sink
// something already plays to, answers at once; so each sink is heard once before the
// starts are timed. The milliseconds that took, or -1.
double warmUp(const char* sink)
{
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, BeepTrain::rate, 1};
    pa_buffer_attr attr{};
    attr.maxlength = uint32_t(-1);
    attr.fragsize = uint32_t(sizeof(float) * BeepTrain::rate / 50);
    const std::string monitor = std::string(sink) + ".monitor";
    const double begin = now();
    int error = 0;
    pa_simple* stream = pa_simple_new(nullptr, "meeting start bench", PA_STREAM_RECORD,
        monitor.c_str(), "warm-up", &spec, nullptr, &attr, &error);
    if (!stream)
        return -1;
    std::vector<float> some(BeepTrain::rate / 50);
    const int read = pa_simple_read(stream, some.data(), some.size() * sizeof(float), &error);
    pa_simple_free(stream);
    return read < 0 ? -1 : (now() - begin) * 1000;
}

// Two null sinks for the two sides, as the defaults, for as long as it lives.
class SoundSetup
{
public:
    SoundSetup()
    {
        defaultSink_ = pactl({"get-default-sink"});
        defaultSource_ = pactl({"get-default-source"});
        for (const char* sink : {themSink, meSink})
            modules_ << pactl({"load-module", "module-null-sink",
                QStringLiteral("sink_name=%1").arg(QLatin1String(sink))});
        pactl({"set-default-sink", QLatin1String(themSink)});
        pactl({"set-default-source", QLatin1String(meSink) + QStringLiteral(".monitor")});
    }
    ~SoundSetup()
    {
        if (!defaultSink_.isEmpty())
            pactl({"set-default-sink", defaultSink_});
        if (!defaultSource_.isEmpty())
            pactl({"set-default-source", defaultSource_});
        for (const QString& module : std::as_const(modules_))
            if (!module.isEmpty())
                pactl({"unload-module", module});
    }
    bool ready() const
    {
        return !modules_.contains(QString())
            && pactl({"get-default-source"}) == QLatin1String(meSink) + QStringLiteral(".monitor");
    }

private:
    QString defaultSink_;
    QString defaultSource_;
    QStringList modules_;
};

void MeetingStart(benchmark::State& state)
{
    if (qEnvironmentVariableIsEmpty("PULSE_SERVER")) {
        state.SkipWithError("needs the sound server of scripts/x11-session.sh");
        return;
    }
    SoundSetup sound;
    if (!sound.ready()) {
        state.SkipWithError("could not set up the null sinks");
        return;
    }
    BeepTrain themBeeps(themSink);
    BeepTrain meBeeps(meSink);
    if (!themBeeps.error().empty() || !meBeeps.error().empty()) {
        state.SkipWithError("cannot play into the null sinks");
        return;
    }

    QTemporaryDir dir;
    MeetingPrefs prefs(std::make_unique<QSettings>(dir.filePath("prefs.ini"), QSettings::IniFormat),
        QStringLiteral("en-US"), [] { return QStringList(); });
    prefs.setUseMic(true);
    prefs.setUseSystem(true);
    prefs.setMeLang(QStringLiteral("en-US"));
    prefs.setThemLang(QStringLiteral("en-US"));
    prefs.setTranslateLive(false);

    auto stamps = std::make_shared<Stamps>();
    QString lastFolder;
    MeetingRecorder::Sources sources = MeetingRecorder::systemSources([&](const QUuid& id) {
        lastFolder = dir.filePath(id.toString(QUuid::WithoutBraces));
        QDir().mkpath(lastFolder);
        return lastFolder;
    });
    sources.mic = [&stamps] { return std::make_unique<TappedMic>(MicCapture::create(), stamps); };
    sources.system = [&stamps] {
        return std::make_unique<TappedSystem>(SystemAudioCapture::create(), stamps);
    };
    const auto engine = sources.transcriber;
    int made = 0;
    sources.transcriber = [&, engine](const QString& locale,
                              const QStringList& vocabulary) -> std::shared_ptr<LiveTranscriber> {
        auto inner = engine(locale, vocabulary);
        if (!inner)
            return nullptr;
        // The channels ask in the order me, them.
        Stamp& stamp = made++ % 2 == 0 ? stamps->meModel : stamps->themModel;
        return std::make_shared<TimedTranscriber>(std::move(inner), stamps, stamp);
    };
    // The channel files stay as recorded, to be read.
    sources.finalizeAudio = {};

    auto clock = std::make_shared<MeetingClock>();
    MeetingRecorder recorder(
        prefs, clock, [](const Meeting&) {}, std::move(sources));

    for (const char* sink : {themSink, meSink}) {
        const double took = warmUp(sink);
        if (took < 0) {
            state.SkipWithError("cannot record the null sinks' monitors");
            return;
        }
        std::fprintf(stderr, "%s first heard after %.0f ms\n", sink, took);
    }
    // Beeps have played for a while before the first start.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    std::vector<double> meSound, themSound, meKept, themKept, meModel, themModel, recording;
    int lost = 0;
    using P = MeetingRecorder::Phase;
    for (auto _ : state) {
        stamps = std::make_shared<Stamps>();
        made = 0;
        const double t0 = now();
        recorder.start();
        if (!pump([&] { return recorder.phase() != P::starting; }, 30000)
            || recorder.phase() != P::recording) {
            const QString why = recorder.problems().join(QStringLiteral("; "));
            state.SkipWithError(("the meeting did not start: " + why.toStdString()).c_str());
            return;
        }
        const double recorded = now() - t0;
        // A second of each channel's sound, once both have some.
        pump(
            [&] {
                return stamps->meSound.at > 0 && stamps->themSound.at > 0
                    && now() > std::max(stamps->meSound.at, stamps->themSound.at) + 1;
            },
            10000);
        const double meOffset = recorder.channelOffset(MeetingChannel::me);
        const double themOffset = recorder.channelOffset(MeetingChannel::them);
        recorder.stop();
        if (!pump([&] { return recorder.phase() == P::idle; }, 30000)) {
            state.SkipWithError("the meeting did not stop");
            return;
        }
        state.SetIterationTime(recorded);

        const double meFirst = stamps->meSound.at - t0;
        const double themFirst = stamps->themSound.at - t0;
        const Heard me = listen(QDir(lastFolder).filePath("me.caf"), meBeeps.onsets(), t0, meFirst);
        const Heard them
            = listen(QDir(lastFolder).filePath("them.caf"), themBeeps.onsets(), t0, themFirst);
        for (const Heard* h : {&me, &them})
            if (!h->error.isEmpty()) {
                state.SkipWithError(h->error.toStdString().c_str());
                return;
            }
        const double meReady = stamps->meModel.at - t0;
        const double themReady = stamps->themModel.at - t0;
        std::fprintf(stderr,
            "start: recording %.0f ms; me: first sound %.0f ms, kept from %.3f s (recorder's "
            "offset %.3f s), model %.0f ms, %d beeps, %d lost; them: first sound %.0f ms, "
            "kept from %.3f s (recorder's offset %.3f s), model %.0f ms, %d beeps, %d lost\n",
            recorded * 1000, meFirst * 1000, *me.keptFrom, meOffset, meReady * 1000, me.beeps,
            me.lost, themFirst * 1000, *them.keptFrom, themOffset, themReady * 1000, them.beeps,
            them.lost);
        meSound.push_back(meFirst * 1000);
        themSound.push_back(themFirst * 1000);
        meKept.push_back(*me.keptFrom);
        themKept.push_back(*them.keptFrom);
        meModel.push_back(meReady * 1000);
        themModel.push_back(themReady * 1000);
        recording.push_back(recorded * 1000);
        lost += me.lost + them.lost;
        QDir(lastFolder).removeRecursively();
        // A moment between starts, as between two meetings.
        pump([] { return false; }, 300);
    }
    state.counters["first_sound_ms_me"] = median(meSound);
    state.counters["first_sound_ms_them"] = median(themSound);
    state.counters["kept_from_s_me"] = median(meKept);
    state.counters["kept_from_s_them"] = median(themKept);
    state.counters["model_ready_ms_me"] = median(meModel);
    state.counters["model_ready_ms_them"] = median(themModel);
    state.counters["recording_ms"] = median(recording);
    state.counters["lost_beeps"] = lost;
}
BENCHMARK(MeetingStart)->Unit(benchmark::kMillisecond)->Iterations(starts)->UseManualTime();
} // namespace

int main(int argc, char** argv)
{
    setUpAllocator();
    QCoreApplication app(argc, argv);
    return runBenchmarks(argc, argv);
}
