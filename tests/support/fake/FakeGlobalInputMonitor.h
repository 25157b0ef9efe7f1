#pragma once

#include "platform/GlobalInputMonitor.h"

// Test double: the test moves the pointer, holds the button and sends events.
class FakeGlobalInputMonitor final : public GlobalInputMonitor
{
public:
    QPoint pointer;
    bool leftDown = false;
    // A button other than the left one is held.
    bool otherDown = false;
    bool watchesMotion = false;
    int starts = 0;

    bool start() override
    {
        ++starts;
        return true;
    }
    QPoint pointerPosition() override { return pointer; }
    bool isLeftButtonDown() override { return leftDown; }
    bool isAnyButtonDown() override { return leftDown || otherDown; }
    void setWatchesMotion(bool watch) override { watchesMotion = watch; }

    // As the real one reports: buttons to buttonAnywhere(), and what did not go to one of our
    // own windows to event().
    void send(const GlobalInputEvent& e)
    {
        if (e.type != GlobalInputEvent::Type::keyDown && e.type != GlobalInputEvent::Type::keyUp)
            emit buttonAnywhere(e);
        if (!e.ownWindow)
            emit event(e);
    }
    // Moves the pointer; reported only while motion is watched, as the real one does.
    void moveTo(QPoint to)
    {
        pointer = to;
        if (watchesMotion)
            emit pointerMoved();
    }
};
