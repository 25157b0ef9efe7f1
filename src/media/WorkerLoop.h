#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// A thread that sleeps until it has work, does it, and stops and joins on request: the
// loop every decode, mix, encode and capture thread of the media code runs.
//
// The owner keeps the state the two sides share (a newest-request mailbox, a bounded
// queue, a buffer to keep filled) under mutex(), changes it with the lock held and calls
// wake(). The thread asks `hasWork` under the lock; when it holds, it runs `step` with
// the lock held. A step may release the lock around its slow part, and must hold it
// again when it returns. After each step, whoever waits in waitUntil() looks again.
class WorkerLoop
{
public:
    // On stop: leave at once, or first run the steps until there is no work left.
    enum class OnStop { leave, finishWork };
    using HasWork = std::function<bool()>;
    // False ends the loop, as for a failure the owner has noted.
    using Step = std::function<bool(std::unique_lock<std::mutex>& lock)>;

    WorkerLoop() = default;
    WorkerLoop(const WorkerLoop&) = delete;
    WorkerLoop& operator=(const WorkerLoop&) = delete;
    // Stops the thread, as stop() does. On the loop's own thread (a step that drops its
    // owner) the thread is let go instead and ends once that step returns, running no
    // further step and asking `hasWork` nothing more.
    ~WorkerLoop();

    void start(HasWork hasWork, Step step, OnStop onStop = OnStop::leave);
    // Asks the thread to stop and waits until it has ended; `step` is not called after
    // this returns. Safe to call more than once, and before start(). From a step, on the
    // loop's own thread, it only asks: the loop ends once the step returns.
    void stop();

    std::mutex& mutex() const { return shared_->mutex; }
    // After a change of the shared state made under mutex().
    void wake() { shared_->wake.notify_all(); }
    // Whether stop() was asked; any thread, lock or no lock (a blocking read may poll it).
    bool stopping() const { return shared_->stopping.load(std::memory_order_acquire); }
    // The thread has ended: stopped, or a step failed.
    bool ended() const { return shared_->ended.load(std::memory_order_acquire); }
    // Wakes whoever waits in waitUntil() now, for a step with news before it ends.
    void report() { shared_->stepped.notify_all(); }
    // Blocks until `done` holds (checked under the lock after each step), the thread has
    // ended or `timeoutMs` passed; whether `done` held. Never on the GUI thread.
    bool waitUntil(const std::function<bool()>& done, int timeoutMs) const;

private:
    // What the thread uses of the loop: it outlives a loop destroyed on its own thread.
    struct Shared {
        std::mutex mutex;
        std::condition_variable wake;
        std::condition_variable stepped;
        std::atomic<bool> stopping{false};
        std::atomic<bool> ended{false};
        // The loop is gone (under the lock).
        bool orphaned = false;
    };
    static void run(Shared& shared, const HasWork& hasWork, const Step& step, OnStop onStop);
    void end(bool going);

    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
    std::thread thread_;
};
