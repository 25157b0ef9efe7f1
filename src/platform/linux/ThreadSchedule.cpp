#include "platform/ThreadSchedule.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

ThreadTimes currentThreadTimes()
{
    ThreadTimes times;
    // "running waiting timeslices", in nanoseconds.
    if (FILE* file = std::fopen("/proc/thread-self/schedstat", "r")) {
        long long running = 0;
        long long waiting = 0;
        if (std::fscanf(file, "%lld %lld", &running, &waiting) == 2)
            times = {running, waiting};
        std::fclose(file);
    }
    return times;
}

std::vector<int> processThreads()
{
    std::vector<int> ids;
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (const dirent* entry = readdir(tasks))
            if (entry->d_name[0] >= '0' && entry->d_name[0] <= '9')
                ids.push_back(std::atoi(entry->d_name));
        closedir(tasks);
    }
    return ids;
}

int currentThreadId()
{
    return int(syscall(SYS_gettid));
}

bool isBatchThread(int tid)
{
    return sched_getscheduler(tid) == SCHED_BATCH;
}

int threadNiceLevel(int tid)
{
    errno = 0;
    const int level = getpriority(PRIO_PROCESS, id_t(tid ? tid : currentThreadId()));
    return errno == 0 ? level : 0;
}

namespace
{
// Asks RealtimeKit, the desktop's broker of thread priorities, to give thread `tid` of
// this process nice level `level`. It checks who asks and lets a user's own session raise
// its threads down to a floor it sets itself (-15 by default).
bool askRealtimeKit(int tid, int level)
{
    if (!QCoreApplication::instance())
        return false;
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.RealtimeKit1"),
        QStringLiteral("/org/freedesktop/RealtimeKit1"),
        QStringLiteral("org.freedesktop.RealtimeKit1"), QStringLiteral("MakeThreadHighPriority"));
    call << quint64(tid) << qint32(level);
    // The service answers at once or not at all; a missing one must not hold the caller.
    return bus.call(call, QDBus::Block, 500).type() == QDBusMessage::ReplyMessage;
}
} // namespace

std::optional<int> raiseThreadPriority(int level)
{
    const int tid = currentThreadId();
    const int before = threadNiceLevel();
    if (before <= level)
        return before;
    if (setpriority(PRIO_PROCESS, id_t(tid), level) == 0 || askRealtimeKit(tid, level))
        return before;
    return std::nullopt;
}

void restoreThreadNiceLevel(int level)
{
    if (level >= threadNiceLevel())
        setpriority(PRIO_PROCESS, id_t(currentThreadId()), level);
}

namespace
{
// The kernel's scheduling attributes (sched_setattr(2)), which the C library does not
// declare.
struct sched_attr {
    uint32_t size;
    uint32_t sched_policy;
    uint64_t sched_flags;
    int32_t sched_nice;
    uint32_t sched_priority;
    uint64_t sched_runtime;
    uint64_t sched_deadline;
    uint64_t sched_period;
};

bool currentAttributes(sched_attr& attributes)
{
    attributes = {};
    return syscall(SYS_sched_getattr, 0, &attributes, sizeof attributes, 0) == 0;
}
} // namespace

bool setShortTurns(int64_t sliceNs)
{
    sched_attr attributes;
    if (!currentAttributes(attributes) || attributes.sched_policy != SCHED_OTHER)
        return false;
    // The nice value read is written back as it was; only the length of a turn changes
    // (kernels that cannot set it ignore it).
    attributes.size = sizeof attributes;
    attributes.sched_flags = 0;
    attributes.sched_runtime = uint64_t(sliceNs);
    return syscall(SYS_sched_setattr, 0, &attributes, 0) == 0;
}

int64_t turnLength()
{
    sched_attr attributes;
    return currentAttributes(attributes) ? int64_t(attributes.sched_runtime) : 0;
}

BatchThreadScope::BatchThreadScope()
{
    const int policy = sched_getscheduler(0);
    // Only ordinary threads change: one given a real-time or idle role keeps it.
    if (policy != SCHED_OTHER)
        return;
    const sched_param none{};
    if (sched_setscheduler(0, SCHED_BATCH, &none) == 0)
        policy_ = policy;
}

BatchThreadScope::~BatchThreadScope()
{
    if (policy_ < 0)
        return;
    const sched_param none{};
    sched_setscheduler(0, policy_, &none);
}
