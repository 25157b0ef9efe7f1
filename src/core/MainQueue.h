#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

// A piece of delayed work that can still be called off.
class WorkItem
{
public:
    WorkItem() = default;
    explicit WorkItem(std::shared_ptr<bool> cancelled)
        : cancelled_(std::move(cancelled))
    {
    }

    void cancel()
    {
        if (cancelled_)
            *cancelled_ = true;
    }
    bool isCancelled() const { return cancelled_ && *cancelled_; }

private:
    std::shared_ptr<bool> cancelled_;
};

// The clock and the delayed work of the main thread. The selection code counts its
// deadlines and delays through it, so that tests can run them on a clock of their own.
class MainQueue
{
public:
    virtual ~MainQueue() = default;
    static MainQueue& shared();
    // The queue of the running event loop, for the services object to own.
    static std::unique_ptr<MainQueue> create();

    // Milliseconds of a steady clock.
    virtual qint64 now() = 0;
    // Runs `work` on the main thread after `ms`, unless `context` is gone or the item was
    // cancelled by then.
    virtual WorkItem after(int ms, QObject* context, std::function<void()> work) = 0;
    // Runs `work` on the main thread every `ms` until the item is cancelled or `context`
    // is gone: one timer for the whole run, not one per beat.
    virtual WorkItem every(int ms, QObject* context, std::function<void()> work) = 0;
};

// Far enough back that "the time since" never counts as recent, and far enough from
// the type's end that subtracting it cannot overflow.
constexpr qint64 kDistantPast = -(qint64(1) << 60);
