#pragma once

#include "core/BackgroundJob.h"

#include <QCoreApplication>
#include <QPointer>
#include <deque>
#include <functional>
#include <memory>

// Background work that waits in `waiting` until the test runs it there; what the work
// hands back reaches the GUI thread through the event loop, as it would from a worker,
// and only while its receiver lives.
inline Offload queuedOffload(std::deque<std::function<void()>>& waiting)
{
    return [&waiting](QObject* receiver, std::function<std::function<void()>()> work) {
        waiting.push_back([receiver = QPointer<QObject>(receiver), work = std::move(work)] {
            std::function<void()> next = work();
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [receiver, next] {
                    if (receiver && next)
                        next();
                },
                Qt::QueuedConnection);
        });
    };
}

// Background work that runs at once, inside the call; what it hands back still waits for
// the event loop.
inline Offload immediateOffload()
{
    auto waiting = std::make_shared<std::deque<std::function<void()>>>();
    return [waiting, queued = queuedOffload(*waiting)](
               QObject* receiver, std::function<std::function<void()>()> work) {
        queued(receiver, std::move(work));
        while (!waiting->empty()) {
            auto run = std::move(waiting->front());
            waiting->pop_front();
            run();
        }
    };
}
