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
    // The names of installed applications: a program named by its process is one of these,
    // or no application.
    QStringList installed;
    FrontApp application(const WindowProgram& program) override
    {
        if (program.byProcess && installed.contains(program.windowClass))
            return FrontApp{program.windowClass, program.pid, program.windowClass};
        return FrontApplication::application(program);
    }
};
