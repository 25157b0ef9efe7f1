#pragma once

#include "platform/GlobalInputMonitor.h"

// Test double: the test moves the pointer, holds the button and sends events.
class FakeGlobalInputMonitor final : public GlobalInputMonitor
{
public:
    QPoint pointer;
    bool leftDown = false;
    int starts = 0;

    bool start() override
    {
        ++starts;
        return true;
    }
    QPoint pointerPosition() override { return pointer; }
    bool isLeftButtonDown() override { return leftDown; }

    void send(const GlobalInputEvent& e) { emit event(e); }
};
