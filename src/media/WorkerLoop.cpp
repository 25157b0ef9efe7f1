#include "media/WorkerLoop.h"

#include <chrono>

WorkerLoop::~WorkerLoop()
{
    stop();
}

void WorkerLoop::start(HasWork hasWork, Step step, OnStop onStop)
{
    thread_ = std::thread([this, hasWork = std::move(hasWork), step = std::move(step), onStop] {
        run(hasWork, step, onStop);
    });
}

void WorkerLoop::stop()
{
    {
        std::lock_guard lock(mutex_);
        stopping_.store(true, std::memory_order_release);
    }
    wake_.notify_all();
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
        thread_.join();
}

bool WorkerLoop::waitUntil(const std::function<bool()>& done, int timeoutMs) const
{
    std::unique_lock lock(mutex_);
    stepped_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
        [&] { return done() || ended_.load(std::memory_order_acquire); });
    return done();
}

void WorkerLoop::run(const HasWork& hasWork, const Step& step, OnStop onStop)
{
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stopping() || hasWork(); });
        if (stopping() && (onStop == OnStop::leave || !hasWork()))
            break;
        const bool ok = step(lock);
        stepped_.notify_all();
        if (!ok)
            break;
    }
    ended_.store(true, std::memory_order_release);
    stepped_.notify_all();
}
