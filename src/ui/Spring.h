#pragma once

// A damped spring that moves a value from 0 to 1, described as a response time (the
// period of the undamped oscillation, in seconds) and a damping fraction (1 for no
// overshoot, below 1 for a slight one).
class Spring
{
public:
    constexpr Spring(double response, double dampingFraction)
        : response_(response)
        , damping_(dampingFraction)
    {
    }

    // Where the value stands `seconds` after the start; 1 from settleSeconds() on.
    double value(double seconds) const;
    // How long the movement lasts before it stays within a thousandth of its end.
    double settleSeconds() const;
    // value() over a progress of 0 … 1 of settleSeconds(), for an easing curve.
    double eased(double progress) const;

private:
    double response_;
    double damping_;
};
