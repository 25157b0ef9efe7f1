#include "core/BackgroundJob.h"

#include <QCoreApplication>
#include <utility>

namespace
{

// Runs `call` on the main thread. The application object outlives every job, since the
// services that start jobs end before it.
void toMainThread(std::function<void()> call)
{
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, std::move(call), Qt::QueuedConnection);
}

} // namespace

void JobControl::setProgress(double fraction)
{
    progress_.store(fraction, std::memory_order_relaxed);
    postProgress();
}

JobState::JobState(QObject* receiver, std::function<void(double)> progress)
    : receiver_(receiver)
    , progress_callback_(std::move(progress))
{
}

void JobState::wait()
{
    if (isFinished())
        return;
    done_.acquire();
    done_.release();
}

bool JobState::waitFor(int ms)
{
    if (isFinished())
        return true;
    if (!done_.tryAcquire(1, ms))
        return false;
    done_.release();
    return true;
}

void JobState::finishOnWorker(std::function<void()> deliver)
{
    finished_.store(true, std::memory_order_release);
    done_.release();
    toMainThread(std::move(deliver));
}

void JobState::postProgress()
{
    if (!progress_callback_ || progressPosted_.exchange(true))
        return;
    // A report that arrives after the result is dropped.
    toMainThread([self = shared_from_this()] {
        self->progressPosted_.store(false);
        if (self->receiverWanted() && !self->delivered_)
            self->progress_callback_(self->progress_.load(std::memory_order_relaxed));
    });
}

bool JobState::claimDelivery()
{
    if (delivered_ || !isFinished())
        return false;
    delivered_ = true;
    return true;
}

void JobSet::keep(std::weak_ptr<JobState> job)
{
    std::erase_if(jobs_, [](const std::weak_ptr<JobState>& kept) { return kept.expired(); });
    jobs_.push_back(std::move(job));
}

void JobSet::cancelAll()
{
    for (const std::weak_ptr<JobState>& kept : std::exchange(jobs_, {}))
        if (const std::shared_ptr<JobState> job = kept.lock())
            job->cancel();
}

namespace
{
using Next = std::function<void()>;

BackgroundJob<Next>::Work asJob(std::function<Next()> work)
{
    return [work = std::move(work)](JobControl&) { return work(); };
}

void runNext(Next next)
{
    if (next)
        next();
}
} // namespace

Offload Offloads::pool()
{
    return [](QObject* receiver, std::function<Next()> work) {
        BackgroundJob<Next>::run(receiver, asJob(std::move(work)), runNext);
    };
}

Offload Offloads::ownThread()
{
    return [](QObject* receiver, std::function<Next()> work) {
        BackgroundJob<Next>::runOnOwnThread(receiver, asJob(std::move(work)), runNext);
    };
}
