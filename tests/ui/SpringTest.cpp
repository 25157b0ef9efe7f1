#include "ui/Spring.h"

#include <cmath>
#include <gtest/gtest.h>

TEST(Spring, SettlesWithTheOvershootOfItsDamping)
{
    const Spring spring(0.38, 0.78);
    EXPECT_EQ(spring.value(0), 0);
    EXPECT_EQ(spring.eased(0), 0);
    EXPECT_EQ(spring.eased(1), 1);
    EXPECT_NEAR(spring.settleSeconds(), 0.536, 0.005);

    // An underdamped spring passes its end once, by exp(-ζπ/√(1-ζ²)) ≈ 2 %, and comes back.
    double peak = 0;
    double peakAt = 0;
    for (double t = 0; t <= spring.settleSeconds(); t += 0.001) {
        if (spring.value(t) > peak) {
            peak = spring.value(t);
            peakAt = t;
        }
    }
    EXPECT_NEAR(peak, 1 + std::exp(-0.78 * M_PI / std::sqrt(1 - 0.78 * 0.78)), 0.001);
    // The peak comes half a damped period after the start.
    EXPECT_NEAR(peakAt, 0.38 / std::sqrt(1 - 0.78 * 0.78) / 2, 0.002);
    // Most of the way there well before that.
    EXPECT_GT(spring.value(0.15), 0.75);
}

TEST(Spring, CriticalDampingNeverOvershoots)
{
    const Spring spring(0.3, 1.0);
    double last = 0;
    for (double t = 0; t <= spring.settleSeconds() + 0.01; t += 0.005) {
        const double v = spring.value(t);
        EXPECT_GE(v, last);
        EXPECT_LE(v, 1.0);
        last = v;
    }
}
