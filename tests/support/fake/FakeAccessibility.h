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
    void enable(QObject* = nullptr, Enabled done = {}) override
    {
        ++enableCalls;
        setTrusted(true);
        if (done)
            done(true);
    }
    void setTrusted(bool on)
    {
        const bool changed = on != trusted;
        trusted = on;
        if (changed)
            emit trustChanged(on);
    }
};
