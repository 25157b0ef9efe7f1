#pragma once

#include "Accessibility.h"

// Test double: trusted exactly when the test says so.
class FakeAccessibility final : public Accessibility {
public:
    bool trusted = false;
    bool isTrusted() override { return trusted; }
};
