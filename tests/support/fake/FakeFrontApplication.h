#pragma once

#include "platform/FrontApplication.h"

// Test double: answers whatever the test put in `app`.
class FakeFrontApplication final : public FrontApplication
{
public:
    std::optional<FrontApp> app;
    std::optional<FrontApp> current() override { return app; }
    bool keyboardIsOurs() override { return keyboardOurs; }
    bool keyboardOurs = false;
};
