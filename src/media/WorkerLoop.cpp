#include "media/WorkerLoop.h"

#include <chrono>

namespace vx
{

WorkerLoop::~WorkerLoop()
{
    stop();
}

void WorkerLoop::start(HasWork hasWork, Step step, OnStop onStop)
{
    m_thread = std::thread([this, hasWork = std::move(hasWork), step = std::move(step), onStop] {
        run(hasWork, step, onStop);
    });
}

void WorkerLoop::stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping.store(true, std::memory_order_release);
    }
    m_wake.notify_all();
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

bool WorkerLoop::waitUntil(const std::function<bool()>& done, int timeoutMs) const
{
    std::unique_lock lock(m_mutex);
    m_stepped.wait_for(lock, std::chrono::milliseconds(timeoutMs),
        [&] { return done() || m_ended.load(std::memory_order_acquire); });
    return done();
}

void WorkerLoop::run(const HasWork& hasWork, const Step& step, OnStop onStop)
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [&] { return stopping() || hasWork(); });
        if (stopping() && (onStop == OnStop::leave || !hasWork()))
            break;
        const bool ok = step(lock);
        m_stepped.notify_all();
        if (!ok)
            break;
    }
    m_ended.store(true, std::memory_order_release);
    m_stepped.notify_all();
}

} // namespace vx
