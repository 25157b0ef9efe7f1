// Idle cost: CPU time, wake-ups and resident memory of the running program over a quiet
// minute, beside CopyQ (another tray clipboard utility) started in the same session at
// the same time, as ratios. Both get a private home and a few seconds to settle first.
//
// Needs CopyQ (apt-get install copyq) and a desktop session; run it inside one:
//   scripts/x11-session.sh build/bench/idle_cost_bench
// VX_IDLE_SECONDS shortens or lengthens the measured span (default 60).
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

// One program in a home of its own.
struct Subject {
    QTemporaryDir home;
    QProcess process;

    bool start(const QString& program, const QStringList& arguments)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.path());
        env.insert("XDG_CONFIG_HOME", home.filePath("config"));
        env.insert("XDG_DATA_HOME", home.filePath("data"));
        env.insert("XDG_CACHE_HOME", home.filePath("cache"));
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(program, arguments);
        return process.waitForStarted(5000);
    }
    void stop()
    {
        if (process.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(process.processId()), SIGTERM);
        if (!process.waitForFinished(5000)) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    ~Subject() { stop(); }
};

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
        Subject ours;
        Subject reference;
        // A returning user: the program sits in the tray with no window open.
        QSettings(ours.home.filePath("config/Velmoratix/Velmoratix.conf"), QSettings::IniFormat)
            .setValue("onboarded", true);
        if (!ours.start(VX_EXECUTABLE, {}) || !reference.start(copyq, {})) {
            state.SkipWithError("could not start both programs");
            return;
        }
        // Start-up work (tray icons, first reads, the recognition warm-up) settles first.
        QThread::sleep(5);
        const qint64 a = ours.process.processId();
        const qint64 b = reference.process.processId();
        const double a0 = ProcessStats::cpuSeconds(a, true);
        const double b0 = ProcessStats::cpuSeconds(b, true);
        const long wakeA0 = ProcessStats::wakeups(a);
        const long wakeB0 = ProcessStats::wakeups(b);
        QThread::sleep(seconds);
        if (ours.process.state() != QProcess::Running
            || reference.process.state() != QProcess::Running) {
            state.SkipWithError("a program ended during the measurement");
            return;
        }
        state.counters["wakeups_per_s"] = double(ProcessStats::wakeups(a) - wakeA0) / seconds;
        state.counters["copyq_wakeups_per_s"] = double(ProcessStats::wakeups(b) - wakeB0) / seconds;
        const double cpuOurs = ProcessStats::cpuSeconds(a, true) - a0;
        const double cpuReference = ProcessStats::cpuSeconds(b, true) - b0;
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

BENCHMARK_MAIN();
