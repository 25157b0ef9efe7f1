#include "core/DelayedWork.h"

DelayedWork::DelayedWork(MainQueue& queue, QObject* context)
    : queue_(queue)
    , context_(context)
{
}

DelayedWork::~DelayedWork()
{
    stop();
}

void DelayedWork::start(int ms, std::function<void()> work)
{
    stop();
    // With its context gone the work would have nowhere to run.
    if (!context_)
        return;
    // Each start has a flag of its own: an earlier start's work never touches it.
    auto pending = std::make_shared<bool>(true);
    pending_ = pending;
    item_ = queue_.after(ms, context_, [pending, work = std::move(work)] {
        *pending = false;
        work();
    });
}

void DelayedWork::stop()
{
    item_.cancel();
    if (pending_)
        *pending_ = false;
    pending_.reset();
}
