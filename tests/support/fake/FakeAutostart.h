#pragma once

#include "platform/Autostart.h"

// Test double: on while `enabled`; a change fails while `failing` is set.
class FakeAutostart final : public Autostart
{
public:
    bool enabled = false;
    bool failing = false;
    int changes = 0;

    bool isEnabled() override { return enabled; }
    bool setEnabled(bool on) override
    {
        ++changes;
        if (failing)
            return false;
        enabled = on;
        return true;
    }
};
