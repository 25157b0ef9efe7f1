#include "core/KeptWork.h"

#include <QMutex>
#include <QMutexLocker>
#include <atomic>
#include <list>
#include <unistd.h>

namespace
{

// The list outlives every hold: a hold may go on a worker while the program ends.
struct Entry {
    QString name;
    QString shown;
};

struct Held {
    QMutex lock;
    std::list<Entry> names;
    QList<int> working;
};

Held& held()
{
    static Held* list = new Held;
    return *list;
}

// How many marks the calling thread holds.
thread_local int tWorking = 0;
std::atomic<qint64> gSteps = 0;

} // namespace

KeptWork::Hold KeptWork::hold(const QString& what, const QString& shown)
{
    Held& list = held();
    std::list<Entry>::iterator entry;
    {
        QMutexLocker locked(&list.lock);
        entry = list.names.insert(list.names.end(), {what, shown});
    }
    // The list's own entry is the token: nothing else moves it while the hold lives.
    return Hold(&*entry, [entry](const void*) {
        Held& list = held();
        QMutexLocker locked(&list.lock);
        list.names.erase(entry);
    });
}

QStringList KeptWork::pending()
{
    Held& list = held();
    QMutexLocker locked(&list.lock);
    QStringList names;
    for (const Entry& entry : list.names)
        names << entry.name;
    return names;
}

QStringList KeptWork::pendingShown()
{
    Held& list = held();
    QMutexLocker locked(&list.lock);
    QStringList shown;
    for (const Entry& entry : list.names) {
        if (!entry.shown.isEmpty())
            shown << entry.shown;
    }
    return shown;
}

bool KeptWork::isPending()
{
    Held& list = held();
    QMutexLocker locked(&list.lock);
    return !list.names.empty();
}

KeptWork::Working::Working()
    : tid_(int(::gettid()))
{
    ++tWorking;
    Held& list = held();
    QMutexLocker locked(&list.lock);
    list.working.append(tid_);
}

KeptWork::Working::~Working()
{
    --tWorking;
    Held& list = held();
    QMutexLocker locked(&list.lock);
    list.working.removeOne(tid_);
}

QList<int> KeptWork::workingThreads()
{
    Held& list = held();
    QMutexLocker locked(&list.lock);
    return list.working;
}

void KeptWork::stepDone()
{
    if (tWorking > 0)
        gSteps.fetch_add(1, std::memory_order_relaxed);
}

qint64 KeptWork::stepsDone()
{
    return gSteps.load(std::memory_order_relaxed);
}
