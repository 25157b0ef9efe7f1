#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <functional>
#include <utility>

// Runs `act` once on the main thread just before the first queued call to the application
// object is made, which is how background work hands its results over: a worker's answer
// has then been posted and not yet taken. Lets a test change the world in exactly that gap.
class BeforeHandOver : public QObject
{
public:
    explicit BeforeHandOver(std::function<void()> act)
        : act_(std::move(act))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (act_ && watched == QCoreApplication::instance() && event->type() == QEvent::MetaCall)
            std::exchange(act_, nullptr)();
        return false;
    }

private:
    std::function<void()> act_;
};
