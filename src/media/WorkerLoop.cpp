#include "media/WorkerLoop.h"

#include <chrono>

WorkerLoop::~WorkerLoop()
{
    end(true);
}

void WorkerLoop::start(HasWork hasWork, Step step, OnStop onStop)
{
    thread_ = std::thread([shared = shared_, hasWork = std::move(hasWork), step = std::move(step),
                              onStop] { run(*shared, hasWork, step, onStop); });
}

void WorkerLoop::stop()
{
    end(false);
}

void WorkerLoop::end(bool going)
{
    const bool fromStep = thread_.joinable() && thread_.get_id() == std::this_thread::get_id();
    {
        std::lock_guard lock(shared_->mutex);
        shared_->stopping.store(true, std::memory_order_release);
        // Only a loop dropped by its own step is left with an owner that may be gone;
        // dropped from elsewhere it ends as stop() ends it, queued work done first when
        // the owner asked for that.
        if (going && fromStep)
            shared_->orphaned = true;
    }
    shared_->wake.notify_all();
    if (!thread_.joinable())
        return;
    if (!fromStep) {
        thread_.join();
        return;
    }
    // Asked by a step: the loop ends once that step returns, and a later stop() from
    // another thread joins it. The loop going from under its own thread lets it end on
    // its own, with the state it shares kept alive by the thread itself.
    if (going)
        thread_.detach();
}

bool WorkerLoop::waitUntil(const std::function<bool()>& done, int timeoutMs) const
{
    std::unique_lock lock(shared_->mutex);
    shared_->stepped.wait_for(lock, std::chrono::milliseconds(timeoutMs),
        [&] { return done() || shared_->ended.load(std::memory_order_acquire); });
    return done();
}

void WorkerLoop::run(Shared& shared, const HasWork& hasWork, const Step& step, OnStop onStop)
{
    const auto stopping = [&shared] { return shared.stopping.load(std::memory_order_acquire); };
    std::unique_lock lock(shared.mutex);
    for (;;) {
        shared.wake.wait(lock, [&] { return stopping() || hasWork(); });
        // A loop whose owner is gone asks the owner's state nothing more.
        if (stopping() && (onStop == OnStop::leave || shared.orphaned || !hasWork()))
            break;
        const bool ok = step(lock);
        shared.stepped.notify_all();
        if (!ok || shared.orphaned)
            break;
    }
    shared.ended.store(true, std::memory_order_release);
    shared.stepped.notify_all();
}
