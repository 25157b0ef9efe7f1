#include "notch/NotchGeometry.h"

#include <gtest/gtest.h>

namespace
{

const QRect kFullHd(0, 0, 1920, 1080);
const QSizeF kNotch(150, 24);

} // namespace

TEST(NotchGeometry, ContentSizePerState)
{
    struct Case {
        NotchState state;
        QSizeF notch;
        bool pill;
        QSizeF expected;
    };
    const Case cases[] = {
        {NotchState::collapsed, kNotch, false, {162, 24}},
        {NotchState::collapsed, kNotch, true, {352, 24}},
        {NotchState::collapsed, {185, 32}, false, {197, 32}},
        {NotchState::collapsed, {185, 32}, true, {387, 32}},
        // A narrow notch still gets a toast 460 wide; a wide one grows it.
        {NotchState::toast, kNotch, false, {460, 74}},
        {NotchState::toast, {210, 26}, false, {470, 76}},
        {NotchState::toast, kNotch, true, {460, 74}},
        {NotchState::expanded, kNotch, false, {720, 318}},
        {NotchState::expanded, kNotch, true, {720, 318}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NotchGeometry::contentSize(c.state, c.notch, c.pill), c.expected)
            << int(c.state) << ' ' << c.notch.width() << ' ' << c.pill;
    }
}

TEST(NotchGeometry, FrameHangsFromTheTopCentreWithTheShadowMargin)
{
    struct Case {
        QSizeF content;
        QRect screen;
        QRect expected;
    };
    const Case cases[] = {
        // The expanded panel: 780 × 348 at (midX − 390, top).
        {{720, 318}, kFullHd, {570, 0, 780, 348}},
        {{162, 24}, kFullHd, {849, 0, 222, 54}},
        {{460, 74}, kFullHd, {700, 0, 520, 104}},
        // A second screen to the right and lower, and an odd width.
        {{720, 318}, {1920, 200, 1280, 1024}, {2170, 200, 780, 348}},
        {{163, 25}, {0, 0, 1366, 768}, {571, 0, 223, 55}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NotchGeometry::panelFrame(c.content, c.screen), c.expected) << c.content.width();
}

TEST(NotchGeometry, AssumedNotchIsAsTallAsTheTopPanel)
{
    struct Case {
        QRect available;
        qreal height;
    };
    const Case cases[] = {
        {kFullHd, 24}, // no top panel at all
        {{0, 25, 1920, 1055}, 25}, // a 25-pixel panel
        {{0, 40, 1920, 1040}, 26}, // a tall one is clamped
        {{0, 0, 1920, 1040}, 24}, // a bottom panel does not count
        {{64, 26, 1856, 1054}, 26}, // a left dock neither
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NotchGeometry::assumedNotchSize(kFullHd, c.available), QSizeF(150, c.height))
            << c.available.top();
    }
    // Screens that do not start at the origin measure from their own top.
    EXPECT_EQ(NotchGeometry::assumedNotchSize({1920, 100, 1280, 1024}, {1920, 125, 1280, 999}),
        QSizeF(150, 25));
}

TEST(NotchGeometry, ToastKeepAliveZoneIsTheToastGrownBySix)
{
    EXPECT_EQ(NotchGeometry::toastKeepAliveZone(kNotch, kFullHd), QRectF(724, -6, 472, 86));
    EXPECT_EQ(NotchGeometry::contentRect({720, 318}, kFullHd), QRectF(600, 0, 720, 318));
}

TEST(NotchGeometry, ZonesOfHoverAndClicks)
{
    // A 24-pixel top panel: the hot zone is 162 wide, the panel's rows and one above.
    const QRectF hot = NotchGeometry::hotZone(kFullHd, kFullHd.adjusted(0, 24, 0, 0));
    EXPECT_EQ(hot, QRectF(879, -1, 162, 25));
    // Without a top panel the assumed notch is 24 high all the same.
    EXPECT_EQ(NotchGeometry::hotZone(kFullHd, kFullHd).height(), 25);
    EXPECT_EQ(NotchGeometry::hotZone({1920, 0, 1280, 1024}, {1920, 26, 1280, 998}),
        QRectF(2479, -1, 162, 27));
    EXPECT_EQ(NotchGeometry::expandedContentRect(kFullHd), QRectF(600, 0, 720, 318));
    EXPECT_EQ(NotchGeometry::expandedZone(kFullHd), QRectF(586, -14, 748, 346));
}
