#pragma once

#include <QSemaphore>
#include <functional>
#include <memory>
#include <optional>

class QObject;

// Work that may never return (a sound server, a speech or text engine that hangs) runs on
// a thread of its own that nobody joins: on a pool it would hold a pool thread for good,
// and joining it would wait as long as it hangs. The thread owns what the work holds, so
// whoever gave up waiting may go away.
namespace OwnThread
{
// Starts `work` and forgets it.
void start(std::function<void()> work);

// Starts `work`; `done` then runs on the GUI thread unless `receiver` is gone by then.
void run(QObject* receiver, std::function<void()> work, std::function<void()> done = {});

// Starts `work` and waits at most `ms` for its result: nothing when it has not answered
// by then, and a result that comes later is dropped. Blocks the caller, so never on the
// GUI thread.
template <typename T> std::optional<T> within(int ms, std::function<T()> work)
{
    // The work writes its result before it signals; the caller reads only after a wait
    // that got the signal, so a late result lands here and nobody reads it.
    struct Box {
        std::optional<T> value;
        QSemaphore done;
    };
    auto box = std::make_shared<Box>();
    start([box, work = std::move(work)] {
        box->value.emplace(work());
        box->done.release();
    });
    if (!box->done.tryAcquire(1, ms))
        return std::nullopt;
    return std::move(box->value);
}
} // namespace OwnThread
