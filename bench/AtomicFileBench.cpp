// The save of a finished picture to the disk: the atomic writer (a file without a name,
// written in blocks, flushed to the disk in pieces, named and renamed over the destination)
// beside the bare part of the same work on the same bytes (one file written whole and
// fsync()ed), in a folder of the build's own disk. Sizes of a screenshot's PNG and of a
// 6000×6000 photo's. The ratio shows what the atomic writer's steps add. Run with
// --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true, so that neither
// side has the disk's quieter moments to itself.
#include "bench/OffscreenMain.h"
#include "core/AtomicFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

namespace
{

// Noise, which no file system or disk makes smaller.
QByteArray picture(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator(42).fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    return bytes;
}

// Beside the build, on a real disk: the shared temporary folder may be in memory.
QTemporaryDir& folder()
{
    static QTemporaryDir dir(QCoreApplication::applicationDirPath() + "/atomic-bench-XXXXXX");
    return dir;
}

void BM_AtomicFileWrite(benchmark::State& state)
{
    const QByteArray bytes = picture(state.range(0) << 20);
    const QString path = folder().filePath("picture.png");
    for (auto _ : state) {
        if (!AtomicFile::write(path, bytes, AtomicFile::Access::Visible))
            state.SkipWithError("the write failed");
        state.PauseTiming();
        QFile::remove(path);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

void BM_WriteAndFsync(benchmark::State& state)
{
    const QByteArray bytes = picture(state.range(0) << 20);
    const QByteArray path = QFile::encodeName(folder().filePath("picture.png"));
    for (auto _ : state) {
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0 || ::write(fd, bytes.constData(), size_t(bytes.size())) != bytes.size()
            || ::fsync(fd) != 0)
            state.SkipWithError("the write failed");
        ::close(fd);
        state.PauseTiming();
        ::unlink(path.constData());
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

BENCHMARK(BM_AtomicFileWrite)->Arg(8)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WriteAndFsync)->Arg(8)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return runBenchmarks(argc, argv);
}
