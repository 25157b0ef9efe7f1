#pragma once

#include "core/DelayedWork.h"
#include "core/MainQueue.h"

#include <QObject>
#include <functional>
#include <memory>

// Gives back to the system the memory the program's heaps kept after it was freed, for
// work that leaves much of it behind (an editor's worker threads, once its window is
// gone). Trimming walks every heap, holding its lock, for a time that grows with the heap
// (a tenth of a second at a few hundred MiB), so it runs on a worker thread, once, a
// little after the last of a burst of requests; a request that comes while a trim runs
// gets one more trim after it, never a second one beside it. Nothing is timed while nobody
// asks. Main thread.
class HeapTrimmer : public QObject
{
    Q_OBJECT
public:
    // How long after the last request the trim runs.
    static constexpr int kDelayMs = 250;

    // `trim` runs on a worker thread.
    HeapTrimmer(
        MainQueue& queue, int delayMs, std::function<void()> trim, QObject* parent = nullptr);

    // The program's own, which trims the process's heaps: made at the first call, and gone
    // with the application.
    static HeapTrimmer& shared();

    void request();
    // A trim is due and not started yet.
    bool isWaiting() const { return delay_.isActive(); }
    bool isRunning() const { return running_; }

signals:
    // A trim has ended.
    void trimmed();

private:
    void start();

    std::unique_ptr<MainQueue> ownQueue_;
    DelayedWork delay_;
    int delayMs_;
    std::function<void()> trim_;
    bool running_ = false;
    bool again_ = false;
};
