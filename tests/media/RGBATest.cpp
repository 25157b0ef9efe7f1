#include "media/RGBA.h"

#include <gtest/gtest.h>

TEST(RGBA, HexStringRoundsHalvesAwayFromZeroAndIgnoresAlpha)
{
    struct Case {
        RGBA color;
        const char* hex;
    };
    const Case cases[] = {
        {{0.38, 0.36, 0.98, 1}, "#615CFA"},
        {{0.85, 0.35, 0.95, 0.2}, "#D959F2"},
        {{0.5, 0.5, 0.5, 1}, "#808080"}, // 127.5 rounds up
        {{0, 0, 0, 0}, "#000000"},
        {{1, 1, 1, 1}, "#FFFFFF"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hexString(c.color).toStdString(), c.hex);
}

TEST(RGBA, LightMeansComponentSumAboveTwoPointTwo)
{
    EXPECT_TRUE((RGBA{1, 1, 0.3, 1}.isLight()));
    EXPECT_FALSE((RGBA{1, 1, 0.2, 1}.isLight()));
    EXPECT_FALSE((RGBA{0.9, 0.1, 0.1, 1}.isLight()));
}
