// Idle cost of the debug command channel. A read of the (normally empty) command file
// should cost what one lstat costs, and a running program that watches the file should
// use no more CPU time than one with the channel off.
#include "app/DebugCommandChannel.h"
#include "bench/OffscreenMain.h"
#include "bench/ProcessStats.h"
#include "core/AppSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>
#include <csignal>
#include <memory>
#include <sys/stat.h>

namespace
{

struct CommandFolder {
    CommandFolder()
    {
        ::chmod(QFile::encodeName(dir.path()).constData(), 0700);
        path = dir.filePath("commands");
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    QTemporaryDir dir;
    QString path;
};

void BM_PollEmptyCommandFile(benchmark::State& state)
{
    CommandFolder folder;
    AppSettings settings(
        std::make_unique<QSettings>(folder.dir.filePath("settings.ini"), QSettings::IniFormat), {});
    DebugCommandChannel channel(settings);
    for (auto _ : state)
        channel.poll(folder.path);
}
BENCHMARK(BM_PollEmptyCommandFile);

// The reference: the least any poll must do, one lstat of the path.
void BM_LstatReference(benchmark::State& state)
{
    CommandFolder folder;
    const QByteArray path = QFile::encodeName(folder.path);
    struct stat st;
    for (auto _ : state)
        benchmark::DoNotOptimize(::lstat(path.constData(), &st));
}
BENCHMARK(BM_LstatReference);

// CPU time of all threads of a process in nanoseconds, from the scheduler's own counts
// (finer than the 10 ms clock ticks of /proc/<pid>/stat).
double cpuNanoseconds(qint64 pid)
{
    double total = 0;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile f(tasks + '/' + task + QStringLiteral("/schedstat"));
        if (f.open(QIODevice::ReadOnly))
            total += f.readAll().split(' ').value(0).toDouble();
    }
    return total;
}

// CPU time the idle program uses over 5 s once it has used no CPU for a second (and so
// before the work it puts off until ten seconds after start-up), with the channel on
// (arg 1) and off (arg 0).
void BM_IdleProgram(benchmark::State& state)
{
    const bool channel = state.range(0) != 0;
    CommandFolder folder;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", folder.dir.filePath("config"));
    env.insert("XDG_DATA_HOME", folder.dir.filePath("data"));
    // Its own runtime folder (the 0700 folder itself), beside its own data: a program
    // already running on the same data would take the start as a request to come forward.
    env.insert("XDG_RUNTIME_DIR", folder.dir.path());
    if (channel) {
        // The program's settings file, moved under our config folder.
        const QString relative
            = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
                  .relativeFilePath(AppSettings::openDatabase()->fileName());
        QSettings settings(folder.dir.filePath("config/" + relative), QSettings::IniFormat);
        settings.setValue("debugCommandFile", folder.path);
    }
    double used = 0;
    for (auto _ : state) {
        QProcess app;
        app.setProcessEnvironment(env);
        app.start(VX_EXECUTABLE, {});
        if (!app.waitForStarted(5000)) {
            state.SkipWithError("could not start");
            return;
        }
        if (!ProcessStats::waitForQuiet(app.processId(), 1000, 30000)) {
            state.SkipWithError("did not settle");
            return;
        }
        const double before = cpuNanoseconds(app.processId());
        QThread::msleep(5000);
        used = cpuNanoseconds(app.processId()) - before;
        ::kill(pid_t(app.processId()), SIGTERM);
        app.waitForFinished(5000);
    }
    state.counters["cpu_us_per_5s"] = used / 1000;
}
BENCHMARK(BM_IdleProgram)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    setUpAllocator();
    QCoreApplication app(argc, argv);
    return runBenchmarks(argc, argv);
}
