// Idle cost: CPU time, wake-ups and resident memory of the running program over a quiet
// minute, beside CopyQ (another tray clipboard utility) started in the same session at
// the same time, as ratios. Both get a private home, and the minute starts once both
// process trees have used no CPU time for a second after the work a start leaves for
// later (this program opens libraries and warms text recognition up ten seconds after
// start-up): start-up work is not idle cost.
//
// Needs CopyQ (apt-get install copyq) and a desktop session; run it inside one:
//   scripts/x11-session.sh build/bench/idle_cost_bench
// VX_IDLE_SECONDS shortens or lengthens the measured span (default 60).
#include "bench/BenchSubject.h"
#include "bench/OffscreenMain.h"
#include "bench/ProcessStats.h"

#include <QDir>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>
#include <csignal>

namespace
{

// Longer than any work a start puts off.
constexpr int kStartUpSeconds = 20;

void BM_IdleMinute(benchmark::State& state)
{
    const QString copyq = QStandardPaths::findExecutable("copyq");
    if (copyq.isEmpty()) {
        state.SkipWithError("CopyQ is not installed (apt-get install copyq)");
        return;
    }
    const int seconds = qEnvironmentVariableIntValue("VX_IDLE_SECONDS") > 0
        ? qEnvironmentVariableIntValue("VX_IDLE_SECONDS")
        : 60;

    for (auto _ : state) {
        BenchSubject ours;
        BenchSubject reference;
        // A returning user: the program sits in the tray with no window open. Its first
        // start does one-off work some seconds after start-up (the text recognition
        // warm-up), which the start before the measured one has done, as CopyQ's first
        // start has written its configuration.
        QSettings(ours.home.filePath("config/Velmoratix/Velmoratix.conf"), QSettings::IniFormat)
            .setValue("onboarded", true);
        // Both first starts side by side: they are not measured.
        const QString program = BenchSubject::program(VX_EXECUTABLE);
        for (int start = 0; start < 2; ++start) {
            if (!ours.start(program, {}) || !reference.start(copyq, {})) {
                state.SkipWithError("could not start both programs");
                return;
            }
            QThread::sleep(kStartUpSeconds);
            if (start == 1)
                break;
            ProcessStats::waitForQuiet(ours.pid(), 1000, 60000);
            ProcessStats::waitForQuiet(reference.pid(), 1000, 60000);
            ours.stop();
            reference.stop();
        }
        const qint64 a = ours.pid();
        const qint64 b = reference.pid();
        if (!ProcessStats::waitForQuiet(a, 1000, 60000)
            || !ProcessStats::waitForQuiet(b, 1000, 60000)) {
            state.SkipWithError("a program did not settle within a minute");
            return;
        }
        const double a0 = ProcessStats::treeCpuSeconds(a);
        const double b0 = ProcessStats::treeCpuSeconds(b);
        ProcessStats::Wakeups wakeA(a);
        ProcessStats::Wakeups wakeB(b);
        for (int quarter = 0; quarter < seconds * 4; ++quarter) {
            QThread::msleep(250);
            wakeA.sample();
            wakeB.sample();
        }
        if (ours.process.state() != QProcess::Running
            || reference.process.state() != QProcess::Running) {
            state.SkipWithError("a program ended during the measurement");
            return;
        }
        state.counters["wakeups_per_s"] = double(wakeA.count()) / seconds;
        state.counters["copyq_wakeups_per_s"] = double(wakeB.count()) / seconds;
        const double cpuOurs = ProcessStats::treeCpuSeconds(a) - a0;
        const double cpuReference = ProcessStats::treeCpuSeconds(b) - b0;
        const double rssOurs = ProcessStats::residentKiB(a) / 1024.0;
        const double rssReference = ProcessStats::residentKiB(b) / 1024.0;
        state.counters["cpu_s"] = cpuOurs;
        state.counters["copyq_cpu_s"] = cpuReference;
        state.counters["cpu_ratio"] = cpuReference > 0 ? cpuOurs / cpuReference : -1;
        state.counters["rss_MiB"] = rssOurs;
        state.counters["copyq_rss_MiB"] = rssReference;
        state.counters["rss_ratio"] = rssReference > 0 ? rssOurs / rssReference : -1;
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_IdleMinute)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    return runBenchmarks(argc, argv);
}
