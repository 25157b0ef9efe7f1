#pragma once

// What /proc says about a running process: the benchmarks' measure of CPU time and
// memory.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QList>
#include <QString>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

namespace ProcessStats
{

// CPU time in clock ticks: utime + stime, and with `children` also the time of the
// children that have ended (cutime + cstime). -1 when the process is gone.
inline long cpuTicks(qint64 pid, bool children = false)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = f.readAll();
    // Fields after the command name, which is wrapped in parentheses and may hold spaces.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() <= 14)
        return -1;
    long ticks = fields[11].toLong() + fields[12].toLong();
    if (children)
        ticks += fields[13].toLong() + fields[14].toLong();
    return ticks;
}

inline double cpuSeconds(qint64 pid, bool children = false)
{
    const long ticks = cpuTicks(pid, children);
    return ticks < 0 ? -1.0 : double(ticks) / double(::sysconf(_SC_CLK_TCK));
}

// A memory figure of /proc/<pid>/status ("VmRSS", "VmHWM") in KiB; -1 when the process
// is gone.
inline long statusKiB(qint64 pid, const QByteArray& field)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').first().toLong();
    }
    return -1;
}

// Resident memory in KiB; -1 when the process is gone.
inline long residentKiB(qint64 pid)
{
    return statusKiB(pid, "VmRSS");
}

// The highest resident memory the process has had, in KiB; -1 when it is gone.
inline long peakResidentKiB(qint64 pid)
{
    return statusKiB(pid, "VmHWM");
}

// Waits until the process has used no CPU time for `quietMs` (at most `limitMs`): what it
// still frees or converts after a piece of work is done by then.
inline void awaitQuiet(qint64 pid, int quietMs, int limitMs = 30000)
{
    QElapsedTimer timer;
    timer.start();
    long last = cpuTicks(pid);
    QElapsedTimer quiet;
    quiet.start();
    while (timer.elapsed() < limitMs && quiet.elapsed() < quietMs) {
        QThread::msleep(std::max(10, quietMs / 10));
        const long now = cpuTicks(pid);
        if (now != last) {
            last = now;
            quiet.restart();
        }
    }
}

// The page faults this process has taken so far that needed no reading from disk: each
// is a fresh page touched for the first time, as in a newly allocated buffer.
inline long ownMinorFaults()
{
    rusage usage{};
    return getrusage(RUSAGE_SELF, &usage) == 0 ? usage.ru_minflt : -1;
}

// The minor page faults of the children that have ended and been waited for.
inline long childMinorFaults()
{
    rusage usage{};
    return getrusage(RUSAGE_CHILDREN, &usage) == 0 ? usage.ru_minflt : -1;
}

// How often the threads of a process have gone to sleep and been woken again over a
// span: the voluntary context switches of every thread, as read at each sample(). A
// thread that ends keeps the count it had at the last sample, and ending is itself a
// wake-up: sample every fraction of a second, or the threads that end during the span
// take their counts with them and the figure can even fall.
class Wakeups
{
public:
    explicit Wakeups(qint64 pid)
        : pid_(pid)
    {
        sample();
        first_ = last_;
    }
    // False when the process is gone.
    bool sample()
    {
        const QString tasks = QStringLiteral("/proc/%1/task").arg(pid_);
        const QStringList threads = QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString& tid : threads) {
            QFile f(tasks + u'/' + tid + QStringLiteral("/status"));
            if (!f.open(QIODevice::ReadOnly))
                continue;
            for (const QByteArray& line : f.readAll().split('\n')) {
                if (line.startsWith("voluntary_ctxt_switches:"))
                    last_[tid.toLongLong()] = line.mid(24).trimmed().toLong();
            }
        }
        return !threads.isEmpty();
    }
    // Since construction, up to the last sample.
    long count() const
    {
        long total = 0;
        for (auto it = last_.cbegin(); it != last_.cend(); ++it)
            total += it.value() - first_.value(it.key(), 0);
        return total;
    }

private:
    qint64 pid_;
    QHash<qint64, long> first_;
    QHash<qint64, long> last_;
};

// The children of `pid` as its threads' `children` files list them; false where the
// kernel keeps no such files.
inline bool listedChildren(qint64 pid, QList<qint64>& children)
{
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    const QStringList threads = QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    bool listed = false;
    for (const QString& tid : threads) {
        QFile f(tasks + u'/' + tid + QStringLiteral("/children"));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        listed = true;
        for (const QByteArray& child : f.readAll().split(' '))
            if (const qint64 id = child.trimmed().toLongLong(); id > 0)
                children.append(id);
    }
    return listed;
}

// The processes started by `pid` that still run, and theirs: CopyQ reads the clipboard in
// a child process, this program recognises text in one. Read from the processes' own
// lists of children where the kernel keeps them: a scan of every process on a busy
// machine, several times a second, takes a good share of the processors being measured.
inline QList<qint64> descendants(qint64 pid)
{
    QList<qint64> found{pid};
    bool listed = true;
    for (qsizetype i = 0; i < found.size() && listed; ++i)
        listed = listedChildren(found[i], found) || ::kill(pid_t(found[i]), 0) != 0;
    if (listed)
        return found;
    found = {pid};
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (qsizetype i = 0; i < found.size(); ++i) {
        for (const QString& entry : entries) {
            bool isPid = false;
            const qint64 child = entry.toLongLong(&isPid);
            if (!isPid)
                continue;
            QFile f(QStringLiteral("/proc/%1/stat").arg(child));
            if (!f.open(QIODevice::ReadOnly))
                continue;
            const QByteArray line = f.readAll();
            const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
            if (fields.size() > 1 && fields[1].toLongLong() == found[i])
                found.append(child);
        }
    }
    return found;
}

// CPU seconds of a process and of every process it started, running or ended.
inline double treeCpuSeconds(qint64 pid)
{
    double total = 0;
    for (qint64 p : descendants(pid))
        total += std::max(0.0, cpuSeconds(p, true));
    return total;
}

// CPU time in clock ticks of a process and of every process it started, running or ended.
inline long treeCpuTicks(qint64 pid)
{
    long total = 0;
    for (qint64 p : descendants(pid))
        total += std::max(0L, cpuTicks(p, true));
    return total;
}

// Waits until the process tree has used no CPU time for `quietMs`, reading it every
// 20 ms; false when it is still busy after `timeoutMs` or has ended.
inline bool waitForQuiet(qint64 pid, qint64 quietMs, qint64 timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    long last = -1;
    qint64 quietSince = 0;
    while (clock.elapsed() < timeoutMs) {
        const long ticks = treeCpuTicks(pid);
        if (cpuTicks(pid) < 0)
            return false;
        if (ticks != last) {
            last = ticks;
            quietSince = clock.elapsed();
        } else if (clock.elapsed() - quietSince >= quietMs) {
            return true;
        }
        QThread::msleep(20);
    }
    return false;
}

inline long treeResidentKiB(qint64 pid)
{
    long total = 0;
    for (qint64 p : descendants(pid))
        total += std::max(0L, residentKiB(p));
    return total;
}

// CPU seconds of the process's main thread alone: for a Qt program, its GUI thread.
inline double mainThreadCpuSeconds(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/task/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = f.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() <= 12)
        return -1;
    return double(fields[11].toLong() + fields[12].toLong()) / double(::sysconf(_SC_CLK_TCK));
}

// The lowest nice level among the process's threads (the recording's threads raise
// themselves where they may); 0 when the process is gone.
inline int lowestThreadNice(qint64 pid)
{
    int lowest = 0;
    bool any = false;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile f(tasks.filePath(tid + QStringLiteral("/stat")));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = f.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() <= 16)
            continue;
        // Field 19 of the line, counted from the state after the name.
        const int nice = fields[16].toInt();
        lowest = any ? std::min(lowest, nice) : nice;
        any = true;
    }
    return lowest;
}

} // namespace ProcessStats
