// Start-up cost: from exec to the event loop sitting idle, and the resident memory then.
// "Idle" is the first moment the process has used no CPU time for 100 ms in a row,
// which a freshly started Qt program reaches only once it waits in its event loop.
// Compared against nothing at all, so the figures are absolute.
#include "bench/ProcessStats.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>
#include <chrono>
#include <csignal>
#include <unistd.h>

namespace
{

void BM_StartToIdle(benchmark::State& state)
{
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", home.filePath("config"));
    env.insert("XDG_DATA_HOME", home.filePath("data"));
    long rss = 0;
    for (auto _ : state) {
        QProcess app;
        app.setProcessEnvironment(env);
        const auto start = std::chrono::steady_clock::now();
        app.start(VX_EXECUTABLE, {});
        if (!app.waitForStarted(5000)) {
            state.SkipWithError("could not start");
            return;
        }
        auto idleSince = std::chrono::steady_clock::now();
        long last = -1;
        for (;;) {
            QThread::usleep(5000);
            const long ticks = ProcessStats::cpuTicks(app.processId());
            const auto now = std::chrono::steady_clock::now();
            if (ticks != last) {
                last = ticks;
                idleSince = now;
            } else if (now - idleSince >= std::chrono::milliseconds(100)) {
                break;
            }
            if (app.state() != QProcess::Running) {
                state.SkipWithError("exited during start-up");
                return;
            }
        }
        state.SetIterationTime(std::chrono::duration<double>(idleSince - start).count());
        rss = ProcessStats::residentKiB(app.processId());
        ::kill(pid_t(app.processId()), SIGTERM);
        app.waitForFinished(5000);
    }
    state.counters["rss_KiB"] = double(rss);
}
BENCHMARK(BM_StartToIdle)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

BENCHMARK_MAIN();
