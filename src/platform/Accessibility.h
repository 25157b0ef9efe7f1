#pragma once

#include <memory>

// Whether assistive technologies may read other programs: on Linux, whether the
// AT-SPI bus runs and accessibility is switched on for the session.
class Accessibility
{
public:
    virtual ~Accessibility() = default;

    virtual bool isTrusted() = 0;
    // Switches accessibility on for the session, starting the AT-SPI bus when needed.
    // Programs that started while it was off may only join after a restart. Returns
    // whether the switch is on afterwards.
    virtual bool enable() = 0;

    static Accessibility& shared();

    // The implementation for this system. The services object makes the one instance
    // and owns it; shared() finds it.
    static std::unique_ptr<Accessibility> create();
};
