#pragma once

#include "core/MainQueue.h"

#include <QPointer>
#include <functional>
#include <memory>

// One piece of work waiting on a main queue, which a newer start replaces: the queue's
// single-shot timer. The work runs on the main thread unless stopped, replaced, or
// `context` is gone by then; destroying this stops it too. Main thread only.
class DelayedWork
{
public:
    DelayedWork(MainQueue& queue, QObject* context);
    ~DelayedWork();
    DelayedWork(const DelayedWork&) = delete;
    DelayedWork& operator=(const DelayedWork&) = delete;

    void start(int ms, std::function<void()> work);
    void stop();
    // Started, and neither run nor stopped yet.
    bool isActive() const { return pending_ && *pending_; }

private:
    MainQueue& queue_;
    QPointer<QObject> context_;
    WorkItem item_;
    std::shared_ptr<bool> pending_;
};
