#pragma once

#include "platform/Accessibility.h"

// Test double: trusted exactly when the test says so. setTrusted() also announces the
// change, as the bus would.
class FakeAccessibility final : public Accessibility
{
public:
    bool trusted = false;
    int enableCalls = 0;
    bool isTrusted() override { return trusted; }
    bool enable() override
    {
        ++enableCalls;
        setTrusted(true);
        return true;
    }
    void setTrusted(bool on)
    {
        const bool changed = on != trusted;
        trusted = on;
        if (changed)
            emit trustChanged(on);
    }
};
