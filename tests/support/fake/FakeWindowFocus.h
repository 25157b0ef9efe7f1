#pragma once

#include "platform/WindowFocus.h"

#include <QHash>
#include <QList>

// Test double: the test says which window is active and which has the keyboard; an
// activation request gives the keyboard to its window after `focusAfterChecks` checks.
class FakeWindowFocus final : public WindowFocus
{
public:
    std::optional<WindowId> active;
    std::optional<WindowId> focused;
    QList<WindowId> requests;
    // The WM_CLASS names of the windows' programs.
    QHash<WindowId, QStringList> programs;
    // How many focus checks pass before a requested window has the keyboard; negative
    // for never.
    int focusAfterChecks = 0;
    int focusChecks = 0;

    std::optional<WindowId> activeWindow() override { return active; }
    void requestActivation(WindowId window) override
    {
        requests.append(window);
        pending_ = window;
        checksLeft_ = focusAfterChecks;
    }
    bool hasKeyboardFocus(WindowId window) override
    {
        ++focusChecks;
        if (pending_ && checksLeft_ >= 0 && checksLeft_-- == 0) {
            focused = pending_;
            active = pending_;
            pending_.reset();
        }
        return focused == window;
    }
    QStringList programNames(WindowId window) override { return programs.value(window); }

private:
    std::optional<WindowId> pending_;
    int checksLeft_ = 0;
};
