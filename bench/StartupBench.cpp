// Start-up as a user meets it, beside CopyQ (another tray clipboard utility) in the same
// run: from exec to the tray icon docked in the session's tray, and to the moment the
// program and every process it started have used no CPU time for half a second. Each
// round starts both programs one after the other, this one first in odd rounds and CopyQ
// first in even ones, so that both meet the same load; the figures are medians over the
// rounds, and the ratios the ones to read on a shared machine.
//
// Two cases: a first start with an empty history, in a fresh home each round, and a
// returning user with 10,000 clips, started again in the same home each round.
//
// Needs CopyQ (apt-get install copyq) and a desktop session with a tray; run it in one:
//   scripts/x11-session.sh build/bench/startup_bench
// VX_STARTUP_ROUNDS sets the number of rounds (default 5), and VX_STARTUP_COPYQ_FIRST=1
// starts CopyQ first in the first round (for callers that run one round at a time);
// VX_SUBJECT names another build of the program to measure in place of this one, to
// compare two builds in one session. The dock is watched through the X server's window
// events; the window tree is read only when one arrives.
#include "bench/BenchSubject.h"
#include "bench/OffscreenMain.h"
#include "bench/ProcessStats.h"
#include "bench/SeededHistory.h"
#include "bench/TrayDock.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QStandardPaths>
#include <QThread>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <optional>

namespace
{

constexpr int kReturningClips = 10000;
constexpr qint64 kQuietMs = 500;
constexpr qint64 kGiveUpMs = 30000;

// The shared libraries mapped into the process: what the loader had to find, map and
// relocate before the program could dock.
int mappedLibraries(qint64 pid)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly))
        return -1;
    QSet<QByteArray> files;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const qsizetype path = line.indexOf('/');
        if (path >= 0 && line.indexOf(".so", path) > 0)
            files.insert(line.mid(path));
    }
    return int(files.size());
}

struct Start {
    double dockedMs = -1;
    int librariesAtDock = -1;
    double idleMs = -1;
    double cpuSeconds = 0; // of the whole process tree, up to idle
    double residentMiB = 0; // of the whole process tree, at idle
};

// Starts `program` in `subject`'s home and watches it until it is docked and idle.
std::optional<Start> measure(BenchSubject& subject, const QString& program, TrayDock& tray)
{
    QElapsedTimer clock;
    clock.start();
    if (!subject.start(program, {}))
        return std::nullopt;
    const qint64 pid = subject.pid();
    Start figures;
    long lastTicks = -1;
    qint64 quietSince = 0;
    qint64 nextTreeRead = 0;
    // The window tree is read only when the X server reports a window made, moved or shown
    // (and once at the start): reading it on a timer would take the processors both
    // programs start on.
    bool windowsChanged = true;
    while (clock.elapsed() < kGiveUpMs) {
        if (subject.process.state() != QProcess::Running)
            return std::nullopt;
        if (figures.dockedMs < 0 && windowsChanged && tray.isDocked(pid)) {
            figures.dockedMs = double(clock.nsecsElapsed()) / 1e6;
            figures.librariesAtDock = mappedLibraries(pid);
        }
        // Reading every process of /proc is itself work: the tree's CPU time is read
        // every 20 ms; in between the watch sleeps on the X connection.
        const qint64 now = clock.elapsed();
        if (now < nextTreeRead) {
            windowsChanged = tray.awaitWindowChange(int(nextTreeRead - now));
            continue;
        }
        windowsChanged = tray.awaitWindowChange(0);
        nextTreeRead = now + 20;
        const long ticks = ProcessStats::treeCpuTicks(pid);
        if (ticks != lastTicks) {
            lastTicks = ticks;
            quietSince = now;
        } else if (figures.dockedMs >= 0 && now - quietSince >= kQuietMs) {
            // The tray may embed the icon after the program's last work: idle is then the
            // moment the icon docked, never before it.
            figures.idleMs = std::max(double(quietSince), figures.dockedMs);
            figures.cpuSeconds = ProcessStats::treeCpuSeconds(pid);
            figures.residentMiB = double(ProcessStats::treeResidentKiB(pid)) / 1024.0;
            return figures;
        }
    }
    return std::nullopt;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Series {
    std::vector<double> docked, idle, idleAfterDock, cpu, resident, libraries;
    void add(const Start& s)
    {
        docked.push_back(s.dockedMs);
        idleAfterDock.push_back(s.idleMs - s.dockedMs);
        libraries.push_back(s.librariesAtDock);
        idle.push_back(s.idleMs);
        cpu.push_back(s.cpuSeconds);
        resident.push_back(s.residentMiB);
    }
};

void report(benchmark::State& state, const Series& ours, const Series& copyq)
{
    state.counters["docked_ms"] = median(ours.docked);
    state.counters["copyq_docked_ms"] = median(copyq.docked);
    state.counters["docked_ratio"] = median(ours.docked) / median(copyq.docked);
    state.counters["idle_ms"] = median(ours.idle);
    state.counters["copyq_idle_ms"] = median(copyq.idle);
    state.counters["idle_ratio"] = median(ours.idle) / median(copyq.idle);
    // Within each start: a difference of medians would pair one start's idle with
    // another's dock.
    state.counters["idle_after_dock_ms"] = median(ours.idleAfterDock);
    state.counters["copyq_idle_after_dock_ms"] = median(copyq.idleAfterDock);
    state.counters["cpu_s"] = median(ours.cpu);
    state.counters["copyq_cpu_s"] = median(copyq.cpu);
    state.counters["libraries_at_dock"] = median(ours.libraries);
    state.counters["copyq_libraries_at_dock"] = median(copyq.libraries);
    state.counters["rss_MiB"] = median(ours.resident);
    state.counters["copyq_rss_MiB"] = median(copyq.resident);
}

// CopyQ's history of the same texts, added through its command line while it runs.
bool seedCopyQ(BenchSubject& subject, const QString& copyq, TrayDock& tray)
{
    if (!measure(subject, copyq, tray))
        return false;
    auto run = [&](const QStringList& arguments) {
        QProcess p;
        p.setProcessEnvironment(subject.environment());
        p.start(copyq, arguments);
        return p.waitForFinished(120000) && p.exitCode() == 0;
    };
    // CopyQ keeps 200 items unless told otherwise.
    bool ok = run({"config", "maxitems", QString::number(kReturningClips)});
    for (int from = kReturningClips - 1; ok && from >= 0; from -= 500) {
        QStringList arguments = {"add"};
        for (int i = from; i > from - 500 && i >= 0; --i)
            arguments.append(SeededHistory::clipText(i));
        ok = run(arguments);
    }
    // It writes its items out as it quits.
    subject.stop();
    return ok;
}

void BM_StartUp(benchmark::State& state)
{
    const bool returning = state.range(0) != 0;
    const QString copyq = QStandardPaths::findExecutable("copyq");
    if (copyq.isEmpty()) {
        state.SkipWithError("CopyQ is not installed (apt-get install copyq)");
        return;
    }
    TrayDock tray;
    if (!tray.isValid()) {
        state.SkipWithError("no X display");
        return;
    }
    const int rounds = qEnvironmentVariableIntValue("VX_STARTUP_ROUNDS") > 0
        ? qEnvironmentVariableIntValue("VX_STARTUP_ROUNDS")
        : 5;
    // The returning user's homes are seeded once and kept for every round.
    auto oursHome = std::make_unique<BenchSubject>();
    auto copyqHome = std::make_unique<BenchSubject>();
    if (returning
        && (!SeededHistory::write(QDir(oursHome->home.path()), kReturningClips)
            || !seedCopyQ(*copyqHome, copyq, tray))) {
        state.SkipWithError("could not seed the histories");
        return;
    }
    const QString subject = BenchSubject::program(VX_EXECUTABLE);
    // A caller that runs one round at a time alternates the order itself.
    const int copyqFirst = qEnvironmentVariableIntValue("VX_STARTUP_COPYQ_FIRST") ? 1 : 0;
    Series ours;
    Series reference;
    for (auto _ : state) {
        for (int round = 0; round < rounds; ++round) {
            if (!returning) {
                oursHome = std::make_unique<BenchSubject>();
                copyqHome = std::make_unique<BenchSubject>();
                SeededHistory::write(QDir(oursHome->home.path()), 0);
            }
            // Every other round CopyQ starts first, so that neither program always meets
            // the load the other one leaves behind.
            std::optional<Start> a;
            std::optional<Start> b;
            const auto startOurs = [&] {
                a = measure(*oursHome, subject, tray);
                oursHome->stop();
            };
            const auto startCopyq = [&] {
                b = measure(*copyqHome, copyq, tray);
                copyqHome->stop();
            };
            if ((round + copyqFirst) % 2 == 0) {
                startOurs();
                startCopyq();
            } else {
                startCopyq();
                startOurs();
            }
            if (!a || !b) {
                state.SkipWithError(
                    a ? "CopyQ did not dock and settle" : "did not dock and settle");
                return;
            }
            std::fprintf(stderr,
                "round %d: docked %.0f / CopyQ %.0f ms, idle %.0f / CopyQ %.0f ms, CPU %.2f / "
                "CopyQ %.2f s, libraries at dock %d / CopyQ %d\n",
                round + 1, a->dockedMs, b->dockedMs, a->idleMs, b->idleMs, a->cpuSeconds,
                b->cpuSeconds, a->librariesAtDock, b->librariesAtDock);
            ours.add(*a);
            reference.add(*b);
        }
        state.SetIterationTime(median(ours.docked) / 1000.0);
    }
    report(state, ours, reference);
}
BENCHMARK(BM_StartUp)
    ->ArgName("returning_10000")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    return runBenchmarks(argc, argv);
}
