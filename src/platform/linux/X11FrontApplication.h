#pragma once

#include "platform/FrontApplication.h"

class DesktopEntries;

// The active window per EWMH (_NET_ACTIVE_WINDOW), named by its WM_CLASS class; none
// when that window is no longer shown or no longer exists.
class X11FrontApplication final : public FrontApplication
{
public:
    explicit X11FrontApplication(DesktopEntries& entries);
    std::optional<FrontApp> current() override;
    FrontApp application(const WindowProgram& program) override;
    bool keyboardIsOurs() override;

private:
    DesktopEntries& entries_;
};
