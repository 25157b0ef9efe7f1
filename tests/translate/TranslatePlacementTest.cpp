#include "translate/TranslatePlacement.h"

#include <gtest/gtest.h>

namespace
{

// A 1920 × 1080 screen with a 25 high panel at its top, and a second one to its right.
const ScreenArea kMain{QRectF(0, 0, 1920, 1080), QRectF(0, 25, 1920, 1055)};
const ScreenArea kRight{QRectF(1920, 0, 1280, 1024), QRectF(1920, 0, 1280, 1024)};
const QList<ScreenArea> kScreens{kMain, kRight};

struct PopupCase {
    const char* name;
    QPointF anchor;
    QSizeF size;
    QList<ScreenArea> screens;
    QPointF topLeft;
    bool above;
};

} // namespace

TEST(TranslatePlacement, PopupGoesBelowThePointOrAboveItNearTheBottom)
{
    const PopupCase cases[] = {
        {"below, 12 down and 24 left", {500, 400}, {436, 300}, kScreens, {476, 412}, false},
        // Its bottom at 1072, 8 above the free area's bottom: still below; 1 lower is not.
        {"bottom exactly 8 clear", {500, 760}, {436, 300}, kScreens, {476, 772}, false},
        {"bottom 7 clear", {500, 761}, {436, 300}, kScreens, {476, 433}, true},
        {"near the bottom: above, bottom 28 over it", {500, 1000}, {436, 300}, kScreens, {476, 672},
            true},
        {"above but the top panel is in the way", {500, 200}, {436, 900}, kScreens, {476, 29},
            true},
        {"taller than the free area: bottom edge kept in", {500, 400}, {436, 1200}, kScreens,
            {476, -124}, true},
        {"at the right edge", {1900, 400}, {436, 300}, kScreens, {1478, 412}, false},
        {"at the left edge", {10, 400}, {436, 300}, kScreens, {6, 412}, false},
        {"on the second screen", {2000, 500}, {436, 300}, kScreens, {1976, 512}, false},
        {"on no screen: the primary one", {-500, 400}, {436, 300}, kScreens, {6, 412}, false},
        {"screen narrower than the popup: right edge kept in", {100, 100}, {436, 300},
            {{QRectF(0, 0, 300, 800), QRectF(0, 0, 300, 800)}}, {-142, 112}, false},
    };
    for (const PopupCase& c : cases) {
        const auto place = TranslatePlacement::popupPlace(c.anchor, c.size, c.screens);
        ASSERT_TRUE(place) << c.name;
        EXPECT_EQ(place->topLeft, c.topLeft) << c.name;
        EXPECT_EQ(place->above, c.above) << c.name;
    }
    EXPECT_FALSE(TranslatePlacement::popupPlace({500, 400}, {436, 300}, {}));
}

TEST(TranslatePlacement, BubbleSitsBelowRightOfThePointInsideTheFreeArea)
{
    const struct {
        const char* name;
        QPointF point;
        QPointF topLeft;
    } cases[] = {
        {"8 right, 6 down", {500, 400}, {508, 406}},
        // 10 from the right edge: the bubble's right edge stays 4 inside.
        {"near the right edge", {1910, 400}, {1882, 406}},
        {"near the bottom", {500, 1070}, {508, 1042}},
        {"under the top panel", {500, 5}, {508, 29}},
        {"near the left edge of the second screen", {1921, 300}, {1929, 306}},
        {"on no screen: as it is", {5000, -50}, {5008, -44}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TranslatePlacement::bubbleTopLeft(c.point, kScreens), c.topLeft) << c.name;
}
