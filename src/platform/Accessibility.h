#pragma once

// Whether assistive technologies may read other programs: on Linux, whether the
// AT-SPI bus runs and accessibility is switched on for the session.
class Accessibility {
public:
    virtual ~Accessibility() = default;

    virtual bool isTrusted() = 0;

    static Accessibility& shared();
};
