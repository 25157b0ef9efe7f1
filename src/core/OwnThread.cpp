#include "core/OwnThread.h"

#include "core/BackgroundJob.h"

#include <thread>

void OwnThread::start(std::function<void()> work)
{
    std::thread(std::move(work)).detach();
}

void OwnThread::run(QObject* receiver, std::function<void()> work, std::function<void()> done)
{
    Offloads::ownThread()(receiver, [work = std::move(work), done = std::move(done)] {
        work();
        return done;
    });
}
