#include "imagedoc/Annot.h"

#include <gtest/gtest.h>

namespace
{

Annot make(AnnotTool tool, std::vector<QPointF> points, double width = 2, int style = 0)
{
    Annot a;
    a.tool = tool;
    a.points = std::move(points);
    a.width = width;
    a.style = style;
    return a;
}

void expectRect(const QRectF& actual, const QRectF& expected, const std::string& what)
{
    EXPECT_NEAR(actual.x(), expected.x(), 1e-9) << what;
    EXPECT_NEAR(actual.y(), expected.y(), 1e-9) << what;
    EXPECT_NEAR(actual.width(), expected.width(), 1e-9) << what;
    EXPECT_NEAR(actual.height(), expected.height(), 1e-9) << what;
}

} // namespace

TEST(Annot, RectRadiusAndMoveUseFirstAndLastPoint)
{
    const Annot a = make(AnnotTool::rect, {{50, 60}, {0, 0}, {20, 10}});
    expectRect(a.rect(), {20, 10, 30, 50}, "drag up-left");
    EXPECT_DOUBLE_EQ(a.radius(), std::hypot(30.0, 50.0));

    const Annot one = make(AnnotTool::counter, {{7, 9}});
    expectRect(one.rect(), {7, 9, 0, 0}, "one point");
    EXPECT_EQ(one.radius(), 0);
    const Annot none = make(AnnotTool::rect, {});
    expectRect(none.rect(), {}, "no points");
    EXPECT_EQ(none.radius(), 0);

    const Annot moved = a.moved(5, -10);
    EXPECT_EQ(moved.id, a.id);
    EXPECT_EQ(moved.points, (std::vector<QPointF>{{55, 50}, {5, -10}, {25, 0}}));
    EXPECT_EQ(moved.moved(-5, 10), a);
}

TEST(Annot, EqualityComparesEveryFieldIncludingAMissingFill)
{
    Annot a = make(AnnotTool::translation, {{0, 0}, {10, 10}});
    Annot b = a;
    EXPECT_EQ(a, b);
    b.fill = RGBA{1, 1, 1, 1};
    EXPECT_NE(a, b); // white is not the same as no fill, though both paint white
    b = a;
    b.id = QUuid::createUuid();
    EXPECT_NE(a, b);
    EXPECT_NE(Annot().id, Annot().id);
}

TEST(Annot, BoundsPerTool)
{
    struct Case {
        const char* what;
        Annot annot;
        QRectF bounds;
    };
    const std::vector<QPointF> stroke{{10, 20}, {30, 5}, {25, 40}};
    const std::vector<QPointF> drag{{50, 60}, {20, 10}};
    const Case cases[] = {
        {"pen grows by twice its width", make(AnnotTool::pen, stroke, 3), {4, -1, 32, 47}},
        {"highlighter too", make(AnnotTool::highlighter, stroke, 3), {4, -1, 32, 47}},
        {"rect", make(AnnotTool::rect, drag), {18, 8, 34, 54}},
        {"filled ellipse", make(AnnotTool::ellipse, drag, 2, 1), {18, 8, 34, 54}},
        {"style out of range", make(AnnotTool::rect, drag, 2, 7), {18, 8, 34, 54}},
        {"blur", make(AnnotTool::blur, drag, 1, 2), {19, 9, 32, 52}},
        {"spotlight", make(AnnotTool::spotlight, drag, 0), {20, 10, 30, 50}},
        {"translation", make(AnnotTool::translation, drag, 1), {19, 9, 32, 52}},
        {"line", make(AnnotTool::line, drag), {18, 8, 34, 54}},
        {"straight arrow", make(AnnotTool::arrow, {{0, 0}, {100, 0}}), {-2, -2, 104, 4}},
        {"double arrow", make(AnnotTool::arrow, {{0, 0}, {100, 0}}, 2, 2), {-2, -2, 104, 4}},
        // control point (50, -30) bulges out of the line's rectangle
        {"curved arrow", make(AnnotTool::arrow, {{0, 0}, {100, 0}}, 2, 1), {-6, -36, 112, 42}},
        {"curved arrow upwards", make(AnnotTool::arrow, {{0, 100}, {0, 0}}, 1, 1),
            {-33, -3, 36, 106}},
        {"counter badge, r floored at 14", make(AnnotTool::counter, {{50, 50}}), {36, 36, 28, 28}},
        {"counter, r = 4.5 width", make(AnnotTool::counter, {{50, 50}}, 4), {32, 32, 36, 36}},
        {"counter with a short drag keeps the tip square",
            make(AnnotTool::counter, {{50, 50}, {66, 50}}), {36, 36, 34, 28}},
        {"counter pointer", make(AnnotTool::counter, {{50, 50}, {100, 50}}), {36, 36, 68, 28}},
        {"magnifier, no minimum", make(AnnotTool::magnifier, {{10, 10}, {13, 14}}), {5, 5, 10, 10}},
        {"crop", make(AnnotTool::crop, drag, 0), {20, 10, 30, 50}},
    };
    for (const Case& c : cases)
        expectRect(c.annot.bounds(), c.bounds, c.what);
}

TEST(Annot, TextLooksPerStyleFollowTheLightRule)
{
    Annot a = make(AnnotTool::text, {{0, 0}}, 2);
    a.text = QStringLiteral("Hi");
    a.color = {1, 1, 0, 1}; // yellow sums to 2: not light
    TextLook look = a.textLook();
    EXPECT_EQ(look.fontSize, 14); // 6 × 2 is floored at 14
    EXPECT_EQ(look.foreground, a.color);
    ASSERT_TRUE(look.shadow);
    EXPECT_EQ(*look.shadow, (RGBA{1, 1, 1, 0.85}));
    EXPECT_DOUBLE_EQ(look.shadowBlur, 0.12 * 14);
    EXPECT_FALSE(look.stroke);

    a.width = 5;
    a.color = {1, 1, 0.3, 1};
    a.style = 1;
    look = a.textLook();
    EXPECT_EQ(look.fontSize, 30);
    EXPECT_EQ(look.foreground, (RGBA{0, 0, 0, 1}));
    EXPECT_FALSE(look.shadow);

    a.style = 2;
    a.color = {0.2, 0.4, 0.9, 0.5};
    look = a.textLook();
    EXPECT_EQ(look.foreground, a.color);
    ASSERT_TRUE(look.stroke);
    EXPECT_EQ(*look.stroke, (RGBA{1, 1, 1, 1}));
    EXPECT_DOUBLE_EQ(look.strokeWidth, 1.2);
}

TEST(Annot, TextBoundsMeasureThePinnedFont)
{
    Annot a = make(AnnotTool::text, {{10, 20}}, 4);
    a.text = QString();
    const QRectF empty = a.bounds();
    // One space is narrower than the 30 pixel minimum; DejaVu's line is 1.164 em high.
    expectRect(empty, {10, 20, 30, empty.height()}, "empty text");
    EXPECT_NEAR(empty.height(), 1.164 * 24, 0.3);

    a.text = QStringLiteral("Kiểm tra chữ");
    const QRectF small = a.bounds();
    a.width = 8;
    const QRectF large = a.bounds();
    EXPECT_GT(small.width(), 100);
    // Unhinted layout: twice the size is twice as wide, up to 1/64 pixel per glyph.
    EXPECT_NEAR(large.width(), 2 * small.width(), 0.25);

    a.text = QStringLiteral("one\ntwo");
    EXPECT_NEAR(a.bounds().height(), 2 * large.height(), 0.01);

    a.style = 1;
    a.text = QStringLiteral("Kiểm tra chữ");
    a.width = 4;
    expectRect(a.bounds(), small.adjusted(-0.55 * 24, -0.3 * 24, 0.55 * 24, 0.3 * 24), "bubble");
}
