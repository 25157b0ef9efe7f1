#include "ui/Spring.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
constexpr double kSettledWithin = 0.001;
}

double Spring::value(double seconds) const
{
    if (seconds <= 0)
        return 0;
    if (seconds >= settleSeconds())
        return 1;
    const double omega = 2 * std::numbers::pi / response_;
    const double zeta = std::clamp(damping_, 0.0, 1.0);
    const double decay = std::exp(-zeta * omega * seconds);
    if (zeta >= 1)
        return 1 - decay * (1 + omega * seconds);
    const double damped = omega * std::sqrt(1 - zeta * zeta);
    return 1
        - decay * (std::cos(damped * seconds) + zeta * omega / damped * std::sin(damped * seconds));
}

double Spring::settleSeconds() const
{
    const double omega = 2 * std::numbers::pi / response_;
    const double zeta = std::clamp(damping_, 0.05, 1.0);
    return std::log(1 / kSettledWithin) / (zeta * omega);
}

double Spring::eased(double progress) const
{
    return value(progress * settleSeconds());
}
