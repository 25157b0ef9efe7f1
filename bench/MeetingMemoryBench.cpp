// Resident memory of the running program over meetings recorded one after the other in one
// run, as a user who records a meeting a day meets it: a speech recording plays into a null
// sink whose monitor is both the microphone and the system's sound; each meeting records
// until its speech has become text, then stops, and once the recorder is idle, its audio
// converted and the program has used no CPU time for a second, its resident memory is read.
// Counters, in MiB:
//   rss_before             before the first meeting (the program started and idle);
//   rss_after_1 … _N       after each meeting's stop;
//   growth_per_meeting     (rss after the last − rss after the second) / (N − 2): what each
//                          meeting past the first two leaves behind;
// and the ratio rss_after_N / rss_after_2, 1 when a stopped meeting gives its memory back.
// Needs the sound server of the test session:
//   scripts/x11-session.sh build/bench/meeting_memory_bench
// VX_MEETINGS sets the number of meetings (default 5, at least 3); VX_SUBJECT names another
// build of the program to measure in place of this one.
#include "bench/OffscreenMain.h"
#include "bench/ProcessStats.h"
#include "support/AppProcess.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace
{
const char* const kSpeech
    = "/usr/share/pocketsphinx/test/data/librivox/sense_and_sensibility_01_austen_64kb-0920.wav";
constexpr const char* kSink = "vx_memory_bench";

QString run(const QString& program, const QStringList& arguments)
{
    QProcess p;
    p.start(program, arguments);
    p.waitForFinished(20000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Asks for the recorder's state until `done` holds for it, at most `ms`.
std::optional<QString> awaitState(
    AppProcess& app, const std::function<bool(const QString&)>& done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    std::optional<QString> line;
    while (timer.elapsed() < ms) {
        app.send("meeting:state\n");
        line = app.awaitLogLine(QStringLiteral("meeting phase="), 5000);
        if (line && done(*line))
            return line;
    }
    return std::nullopt;
}

double mib(long kib)
{
    return double(kib) / 1024.0;
}

void BM_MeetingsInARow(benchmark::State& state)
{
    if (qEnvironmentVariableIsEmpty("PULSE_SERVER")) {
        state.SkipWithError("needs the sound server of scripts/x11-session.sh");
        return;
    }
    const int meetings = std::max(3, qEnvironmentVariableIntValue("VX_MEETINGS") ?: 5);
    const QString defaultSink = run("pactl", {"get-default-sink"});
    const QString defaultSource = run("pactl", {"get-default-source"});
    const QString module = run(
        "pactl", {"load-module", "module-null-sink", QStringLiteral("sink_name=%1").arg(kSink)});
    run("pactl", {"set-default-sink", kSink});
    run("pactl", {"set-default-source", QStringLiteral("%1.monitor").arg(kSink)});
    QProcess player;
    player.start(QStringLiteral("sh"),
        {"-c", QStringLiteral("while :; do paplay --device=%1 '%2'; done").arg(kSink, kSpeech)});

    for (auto _ : state) {
        AppProcess app;
        app.setSetting("onboarded", true);
        app.setSetting("meeting.meLang", "en-US");
        app.setSetting("meeting.themLang", "en-US");
        app.enableCommands();
        if (!app.startAndWait()) {
            state.SkipWithError("the program did not start");
            break;
        }
        const qint64 pid = app.process().processId();
        ProcessStats::awaitQuiet(pid, 1000);
        const long before = ProcessStats::residentKiB(pid);
        std::vector<long> after;
        const QRegularExpression spoken(QStringLiteral(" turns=[1-9]"));
        for (int m = 0; m < meetings; ++m) {
            app.send("meeting:start\n");
            const auto heard = awaitState(
                app,
                [&](const QString& line) {
                    return line.startsWith("meeting phase=recording")
                        && spoken.match(line).hasMatch();
                },
                90000);
            app.send("meeting:stop\n");
            const auto idle = awaitState(
                app, [](const QString& line) { return line.startsWith("meeting phase=idle"); },
                60000);
            if (!heard || !idle) {
                state.SkipWithError("a meeting did not record or stop");
                break;
            }
            // Its sound converted: no channel file of a recording is left.
            const QDir root(app.path(QStringLiteral("data/Velmoratix/meetings")));
            QElapsedTimer converting;
            converting.start();
            while (converting.elapsed() < 30000) {
                bool raw = false;
                for (const QString& folder : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
                    raw = raw || !QDir(root.filePath(folder)).entryList({"*.caf"}).isEmpty();
                if (!raw)
                    break;
                QThread::msleep(100);
            }
            ProcessStats::awaitQuiet(pid, 1000);
            after.push_back(ProcessStats::residentKiB(pid));
            std::printf("meeting %d: resident %.1f MiB\n", m + 1, mib(after.back()));
            std::fflush(stdout);
        }
        if (int(after.size()) != meetings)
            break;
        state.counters["rss_before"] = mib(before);
        for (int m = 0; m < meetings; ++m)
            state.counters["rss_after_" + std::to_string(m + 1)] = mib(after[size_t(m)]);
        state.counters["growth_per_meeting"] = mib(after.back() - after[1]) / double(meetings - 2);
        state.counters["last_to_second"] = double(after.back()) / double(after[1]);
    }

    player.kill();
    player.waitForFinished();
    if (!module.isEmpty())
        run("pactl", {"unload-module", module});
    if (!defaultSink.isEmpty())
        run("pactl", {"set-default-sink", defaultSink});
    if (!defaultSource.isEmpty())
        run("pactl", {"set-default-source", defaultSource});
}
BENCHMARK(BM_MeetingsInARow)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    return runOffscreenBenchmarks<QApplication>(argc, argv);
}
