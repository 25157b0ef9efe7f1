#pragma once

#include "platform/FrontApplication.h"

class DesktopEntries;

// The active window per EWMH (_NET_ACTIVE_WINDOW), named by its WM_CLASS class.
class X11FrontApplication final : public FrontApplication
{
public:
    explicit X11FrontApplication(DesktopEntries& entries);
    std::optional<FrontApp> current() override;

private:
    DesktopEntries& entries_;
};
