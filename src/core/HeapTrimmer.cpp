#include "core/HeapTrimmer.h"

#include "core/BackgroundJob.h"

#include <QCoreApplication>
#include <QPointer>
#include <malloc.h>
#include <utility>

HeapTrimmer::HeapTrimmer(MainQueue& queue, int delayMs, std::function<void()> trim, QObject* parent)
    : QObject(parent)
    , delay_(queue, this)
    , delayMs_(delayMs)
    , trim_(std::move(trim))
{
}

HeapTrimmer& HeapTrimmer::shared()
{
    static QPointer<HeapTrimmer> instance;
    if (!instance) {
        auto queue = MainQueue::create();
        MainQueue& timer = *queue;
        instance = new HeapTrimmer(
            timer, kDelayMs, [] { malloc_trim(0); }, QCoreApplication::instance());
        instance->ownQueue_ = std::move(queue);
    }
    return *instance;
}

void HeapTrimmer::request()
{
    if (running_) {
        again_ = true;
        return;
    }
    // A newer request moves the trim on: it runs once the closes have stopped coming.
    delay_.start(delayMs_, [this] { start(); });
}

void HeapTrimmer::start()
{
    running_ = true;
    BackgroundJob<bool>::run(
        this,
        [trim = trim_](JobControl&) {
            trim();
            return true;
        },
        [this](bool) {
            running_ = false;
            emit trimmed();
            if (std::exchange(again_, false))
                request();
        });
}
