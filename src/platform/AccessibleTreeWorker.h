#pragma once

#include "platform/AccessibleTree.h"

#include <QThread>
#include <functional>
#include <memory>

// The thread on which a tree's calls are made. Jobs run one after the other, each with
// its budget counted from when it was handed over, so a job that waited behind a hung
// one finds its time spent and ends at once. Results go back to the main thread through
// a queued call. The tree is only ever called on this thread, which also runs the event
// loop its library listens on.
class AccessibleTreeWorker
{
public:
    // `tree` outlives the worker; the worker makes its calls.
    explicit AccessibleTreeWorker(AccessibleTree& tree);
    // Runs what was handed over (jobs past their budget end at once), then ends the
    // thread. Results not yet delivered are dropped.
    ~AccessibleTreeWorker();

    // Main thread.
    void submit(int budgetMs, QObject* context, AccessibleTree::ErasedJob job);
    // Runs `work` on the worker thread, after the jobs handed over before it.
    void post(std::function<void()> work);
    // Whether the caller runs on the worker thread.
    bool isCurrent() const;

private:
    AccessibleTree& tree_;
    QThread thread_;
    // Lives on the worker thread; jobs are queued calls to it.
    std::unique_ptr<QObject> inThread_;
    // Lives on the main thread; results are queued calls to it.
    std::unique_ptr<QObject> onMain_;
};
