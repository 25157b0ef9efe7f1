#pragma once

#include "core/OwnThread.h"

#include <QObject>
#include <QPointer>
#include <QSemaphore>
#include <QThreadPool>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// What a running job sees of the one who started it: whether the work was called off,
// and a place to report how far it got. Safe to use from the worker thread.
class JobControl
{
public:
    virtual ~JobControl() = default;

    bool isCancelled() const { return cancelled_.load(std::memory_order_acquire); }
    // Blocks until the work is called off.
    void waitUntilCancelled() const { cancelled_.wait(false, std::memory_order_acquire); }
    // A fraction from 0 to 1. Reports that come faster than the main thread takes them
    // are merged: the receiver sees the newest one, never a queue of old ones.
    void setProgress(double fraction);

protected:
    virtual void postProgress() = 0;

    std::atomic<bool> cancelled_{false};
    std::atomic<double> progress_{0};
    std::atomic<bool> progressPosted_{false};
};

// The shared part of every job, independent of its result type. Main thread except
// where noted.
class JobState : public JobControl, public std::enable_shared_from_this<JobState>
{
public:
    explicit JobState(QObject* receiver, std::function<void(double)> progress);

    void cancel()
    {
        cancelled_.store(true, std::memory_order_release);
        cancelled_.notify_all();
    }
    bool isFinished() const { return finished_.load(std::memory_order_acquire); }
    // Blocks until the worker is done with the work.
    void wait();
    // The same for at most `ms`; false when the work still runs.
    bool waitFor(int ms);

    // Worker thread: the work is done; hands `deliver` to the main thread.
    void finishOnWorker(std::function<void()> deliver);
    // Main thread: whether a result or a report may still be handed over.
    bool receiverWanted() const { return !isCancelled() && receiver_; }
    // Main thread: true once, for the first caller that may hand the result over.
    bool claimDelivery();
    // Main thread: the result was handed over, or dropped.
    bool isSettled() const { return delivered_; }

protected:
    // Worker thread: queues the newest progress for the main thread.
    void postProgress() override;

private:
    QPointer<QObject> receiver_;
    std::function<void(double)> progress_callback_;
    std::atomic<bool> finished_{false};
    QSemaphore done_;
    bool delivered_ = false;
};

// A piece of work that runs on a pool thread and hands its result to a receiver on the
// main thread through a queued call. The result never reaches a receiver that was
// destroyed or a job that was cancelled in the meantime; cancelling also tells the
// work, through JobControl, that it may stop early. The receiver lives on the main
// thread; the work touches no state of the main thread.
//
//   auto job = BackgroundJob<QImage>::run(window, [path](JobControl&) { return QImage(path); },
//       [window](QImage image) { window->show(image); });
template <typename Result> class BackgroundJob
{
public:
    using Work = std::function<Result(JobControl&)>;
    using Done = std::function<void(Result)>;
    using Progress = std::function<void(double)>;

    BackgroundJob() = default;

    // Starts `work` on `pool` (the global pool when none is given). A pool of one thread
    // runs its jobs one after the other, in the order they were started.
    static BackgroundJob run(QObject* receiver, Work work, Done done, Progress progress = {},
        QThreadPool* pool = nullptr)
    {
        BackgroundJob job = prepare(receiver, std::move(done), std::move(progress));
        (pool ? pool : QThreadPool::globalInstance())->start(job.task(std::move(work)));
        return job;
    }

    // Starts `work` on a thread of its own (OwnThread), for work that may never return.
    // finish() would wait as long as the work does.
    static BackgroundJob runOnOwnThread(QObject* receiver, Work work, Done done)
    {
        BackgroundJob job = prepare(receiver, std::move(done), {});
        OwnThread::start(job.task(std::move(work)));
        return job;
    }

    bool isValid() const { return bool(state_); }
    // Main thread. The result will not be handed over; the work may notice and stop.
    void cancel()
    {
        if (state_)
            state_->cancel();
    }
    // The work is done; its result may still be on its way.
    bool isFinished() const { return state_ && state_->isFinished(); }
    // Main thread: waits at most `ms` for the work, handing nothing over; true when it is
    // done (or there is none).
    bool waitFor(int ms) { return !state_ || state_->waitFor(ms); }
    // Main thread: the result was handed over, or dropped for a cancel or a gone receiver.
    bool isSettled() const { return state_ && state_->isSettled(); }
    // Main thread: waits for the work and hands its result over now rather than later,
    // for a quit that must not leave it behind.
    void finish()
    {
        if (!state_)
            return;
        state_->wait();
        deliver(*state_);
    }
    // What a JobSet keeps of the job: nothing once the job has ended and let go.
    std::weak_ptr<JobState> control() const { return state_; }

private:
    static BackgroundJob prepare(QObject* receiver, Done done, Progress progress)
    {
        BackgroundJob job;
        job.state_ = std::make_shared<State>(receiver, std::move(progress));
        job.state_->done = std::move(done);
        return job;
    }

    // What the worker runs: the work unless it was called off, then the hand-over.
    std::function<void()> task(Work work) const
    {
        return [state = state_, work = std::move(work)] {
            if (!state->isCancelled())
                state->result.emplace(work(*state));
            state->finishOnWorker([state] { deliver(*state); });
        };
    }

    struct State : JobState {
        using JobState::JobState;
        std::optional<Result> result;
        Done done;
    };

    static void deliver(State& state)
    {
        if (!state.claimDelivery())
            return;
        Done done = std::move(state.done);
        if (state.receiverWanted() && state.result && done)
            done(std::move(*state.result));
    }

    std::shared_ptr<State> state_;
};

// Jobs called off together: the work of an object that wants none of it once the object
// is gone or the program quits. Holds no job alive. Main thread.
class JobSet
{
public:
    JobSet() = default;
    JobSet(const JobSet&) = delete;
    JobSet& operator=(const JobSet&) = delete;
    ~JobSet() { cancelAll(); }

    template <typename Result> void add(const BackgroundJob<Result>& job) { keep(job.control()); }
    void cancelAll();

private:
    void keep(std::weak_ptr<JobState> job);

    std::vector<std::weak_ptr<JobState>> jobs_;
};

// One-off work whose outcome the GUI thread acts on: `work` runs off the GUI thread and
// returns what to do next, which runs on the GUI thread unless `receiver` is gone by then.
// A seam, so that tests can run the work when they choose.
using Offload = std::function<void(QObject* receiver, std::function<std::function<void()>()> work)>;

namespace Offloads
{
// On the global thread pool, for work that ends.
Offload pool();
// On a thread of its own, for work that may hang.
Offload ownThread();
} // namespace Offloads
