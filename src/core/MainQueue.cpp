#include "core/MainQueue.h"

#include "platform/ServiceSlot.h"

#include <QElapsedTimer>
#include <QTimer>

namespace
{

class EventLoopQueue final : public MainQueue
{
public:
    EventLoopQueue() { clock_.start(); }

    qint64 now() override { return clock_.elapsed(); }

    WorkItem after(int ms, QObject* context, std::function<void()> work) override
    {
        auto cancelled = std::make_shared<bool>(false);
        QTimer::singleShot(ms, context, [cancelled, work = std::move(work)] {
            if (!*cancelled)
                work();
        });
        return WorkItem(cancelled);
    }

    WorkItem every(int ms, QObject* context, std::function<void()> work) override
    {
        auto cancelled = std::make_shared<bool>(false);
        if (!context)
            return WorkItem(cancelled);
        // A child of the context, so it goes with it; a cancelled one ends at its next beat.
        auto* timer = new QTimer(context);
        timer->setInterval(ms);
        QObject::connect(
            timer, &QTimer::timeout, timer, [timer, cancelled, work = std::move(work)] {
                if (*cancelled) {
                    timer->deleteLater();
                    timer->stop();
                    return;
                }
                work();
            });
        timer->start();
        return WorkItem(cancelled);
    }

private:
    QElapsedTimer clock_;
};

} // namespace

std::unique_ptr<MainQueue> MainQueue::create()
{
    return std::make_unique<EventLoopQueue>();
}

MainQueue& MainQueue::shared()
{
    return ServiceSlot<MainQueue>::get("MainQueue");
}
