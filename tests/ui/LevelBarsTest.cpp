#include "ui/LevelBars.h"

#include "support/TestSupport.h"
#include "ui/Rendered.h"

#include <QImage>
#include <gtest/gtest.h>

namespace
{

const std::vector<double> kPillShape{0.45, 0.8, 1, 0.7, 0.4};

} // namespace

TEST(LevelBars, HeightsAndDimmingFollowTheLevel)
{
    struct Case {
        float level;
        std::array<double, 5> heights;
        double opacity;
    };
    const Case cases[] = {
        {0, {3, 3, 3, 3, 3}, 0.35},
        // The test is strictly above 0.05: exactly 0.05 stays dim.
        {0.05f, {3.36, 3.64, 3.8, 3.56, 3.32}, 0.35},
        {0.06f, {3.432, 3.768, 3.96, 3.672, 3.384}, 1},
        {1, {10.2, 15.8, 19, 14.2, 9.4}, 1},
        // Levels outside the usual range never make a bar shorter than its stub.
        {-2, {3, 3, 3, 3, 3}, 0.35},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        const auto heights = LevelBars::barHeights(c.level, kPillShape);
        for (size_t i = 0; i < heights.size(); ++i)
            EXPECT_NEAR(heights[i], c.heights[i], 1e-5) << "bar " << i;
        EXPECT_EQ(LevelBars::barOpacity(c.level), c.opacity);
    }
}

TEST(LevelBars, SilentBarsAreDrawnAsDimStubs)
{
    LevelBars bars(0, Qt::white, kPillShape);
    bars.resize(bars.sizeHint());
    EXPECT_EQ(bars.height(), 18);
    const QImage quiet = rendered(bars, QImage::Format_ARGB32);
    int strongest = 0;
    int litRows = 0;
    for (int y = 0; y < quiet.height(); ++y) {
        bool lit = false;
        for (int x = 0; x < quiet.width(); ++x) {
            strongest = std::max(strongest, qAlpha(quiet.pixel(x, y)));
            lit = lit || qAlpha(quiet.pixel(x, y)) > 0;
        }
        litRows += lit;
    }
    EXPECT_NEAR(strongest, 0.35 * 255, 3);
    EXPECT_LE(litRows, 4);

    // A loud level draws taller, opaque bars; the move runs while the meter is shown.
    bars.show();
    bars.setLevel(1);
    EXPECT_TRUE(waitUntil([&] { return bars.shownLevel() == 1.0f; }, 2000));
    const QImage loud = rendered(bars, QImage::Format_ARGB32);
    EXPECT_EQ(qAlpha(loud.pixel(bars.width() / 2, bars.height() / 2)), 255);
    EXPECT_GT(qAlpha(loud.pixel(bars.width() / 2, 1)), 0);
}
