#pragma once

#include "platform/Accessibility.h"

// Test double: trusted exactly when the test says so.
class FakeAccessibility final : public Accessibility
{
public:
    bool trusted = false;
    int enableCalls = 0;
    bool isTrusted() override { return trusted; }
    bool enable() override
    {
        ++enableCalls;
        trusted = true;
        return true;
    }
};
