#pragma once

#include "platform/WindowFocus.h"

// EWMH: reads _NET_ACTIVE_WINDOW and asks for a change with a _NET_ACTIVE_WINDOW
// client message, as a pager does, so that focus-stealing prevention lets it through.
class X11WindowFocus final : public WindowFocus
{
public:
    std::optional<WindowId> activeWindow() override;
    void requestActivation(WindowId window) override;
    bool hasKeyboardFocus(WindowId window) override;
    QStringList programNames(WindowId window) override;
};
