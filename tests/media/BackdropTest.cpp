#include "media/Backdrop.h"

#include "media/BackdropPreset.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace
{

// Each channel within `tolerance` steps of 255.
bool near(QRgb pixel, const RGBA& colour, int tolerance = 2)
{
    const QColor c = colour.toQColor();
    return std::abs(qRed(pixel) - c.red()) <= tolerance
        && std::abs(qGreen(pixel) - c.green()) <= tolerance
        && std::abs(qBlue(pixel) - c.blue()) <= tolerance;
}

QImage solid(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

Backdrop enabled(int preset = 0)
{
    Backdrop backdrop;
    backdrop.enabled = true;
    backdrop.preset = preset;
    return backdrop;
}

} // namespace

TEST(Backdrop, DefaultsAndPresetTable)
{
    const Backdrop fresh;
    EXPECT_FALSE(fresh.enabled);
    EXPECT_EQ(fresh.preset, 0);
    EXPECT_DOUBLE_EQ(fresh.padding, 0.07);
    EXPECT_DOUBLE_EQ(fresh.radius, 0.025);
    EXPECT_TRUE(fresh.shadow);
    EXPECT_EQ(fresh.aspect, 0);

    const char* hexes[][2]
        = {{"#615CFA", "#D959F2"}, {"#FF8C59", "#FA408C"}, {"#26BFBF", "#3366F2"},
            {"#FAD959", "#FA804D"}, {"#4DD980", "#1A8C8C"}, {"#1F2133", "#4D5273"},
            {"#F2F2F7", "#D1D6E6"}, {"#0D0D0F", "#0D0D0F"}, {"#808080", "#808080"}};
    const auto& all = BackdropPreset::all();
    ASSERT_EQ(all.size(), 9u);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(all[i].id, i);
        EXPECT_EQ(hexString(all[i].a), QLatin1String(hexes[i][0])) << i;
        EXPECT_EQ(hexString(all[i].b), QLatin1String(hexes[i][1])) << i;
        EXPECT_EQ(all[i].usesImage, i == 8) << i;
    }

    const auto& aspects = Backdrop::aspects();
    ASSERT_EQ(aspects.size(), 5u);
    EXPECT_FALSE(aspects[0].ratio);
    EXPECT_EQ(aspects[4].title(), QStringLiteral("9:16"));
    EXPECT_DOUBLE_EQ(*aspects[4].ratio, 0.5625);
}

TEST(Backdrop, LayoutPadsRoundsAndGrowsToTheAspect)
{
    struct Case {
        const char* name;
        bool enabled;
        double padding;
        int aspect;
        QSize content;
        QSize canvas;
        QPoint offset;
    };
    const Case cases[] = {
        {"disabled", false, 0.07, 2, {1000, 500}, {1000, 500}, {0, 0}},
        {"auto", true, 0.07, 0, {1000, 500}, {1140, 640}, {70, 70}},
        {"square", true, 0.07, 2, {1000, 500}, {1140, 1140}, {70, 320}},
        {"portrait 9:16, 2026.67 rounds up", true, 0.07, 4, {1000, 500}, {1140, 2027}, {70, 764}},
        {"index below the list acts as auto", true, 0.07, -1, {1000, 500}, {1140, 640}, {70, 70}},
        {"index past the list acts as 9:16", true, 0.07, 9, {1000, 500}, {1140, 2027}, {70, 764}},
        // 1140 / 640 is already wider than 16:9: the height grows to 641.25, and the
        // offset 70.5 rounds away from zero.
        {"16:9 on a wide canvas", true, 0.07, 1, {1000, 500}, {1140, 641}, {70, 71}},
        {"4:3 widens a tall canvas", true, 0.07, 3, {300, 600}, {912, 684}, {306, 42}},
        {"no padding", true, 0.0, 0, {320, 200}, {320, 200}, {0, 0}},
        // 0.07 * 50 = 3.5 rounds to 4.
        {"padding rounds half away from zero", true, 0.07, 0, {50, 20}, {58, 28}, {4, 4}},
    };
    for (const Case& c : cases) {
        Backdrop backdrop;
        backdrop.enabled = c.enabled;
        backdrop.padding = c.padding;
        backdrop.aspect = c.aspect;
        const BackdropLayout layout = backdrop.layout(c.content);
        EXPECT_EQ(layout.canvas, c.canvas) << c.name;
        EXPECT_EQ(layout.content, QRect(c.offset, c.content)) << c.name;
    }
}

TEST(Backdrop, DisabledRenderReturnsTheSameImage)
{
    const QImage image = solid({40, 30}, Qt::red);
    EXPECT_EQ(Backdrop().render(image).cacheKey(), image.cacheKey());
}

// Every preset once: gradient ends at the canvas corners (or the cover for the image
// preset), the picture untouched in the middle, its corners rounded off.
TEST(Backdrop, EachPresetPaintsItsBackgroundAroundTheRoundedContent)
{
    const QColor green = QColor::fromRgbF(0.2f, 0.6f, 0.4f);
    const QImage image = solid({200, 100}, green);
    // The cover of a uniform picture is that colour with saturation 1.3, brightness -0.05.
    const RGBA cover{0.0598, 0.5796, 0.3198, 1};
    for (const BackdropPreset& preset : BackdropPreset::all()) {
        Backdrop backdrop = enabled(preset.id);
        backdrop.shadow = false;
        backdrop.radius = 0.2;
        const QImage out = backdrop.render(image);
        ASSERT_EQ(out.size(), QSize(228, 128)) << preset.id;
        const QRgb topLeft = out.pixel(0, 0);
        const QRgb bottomRight = out.pixel(227, 127);
        EXPECT_TRUE(near(topLeft, preset.usesImage ? cover : preset.a, 3))
            << preset.id << " " << qPrintable(QColor(topLeft).name());
        EXPECT_TRUE(near(bottomRight, preset.usesImage ? cover : preset.b, 3))
            << preset.id << " " << qPrintable(QColor(bottomRight).name());
        EXPECT_EQ(out.pixel(114, 64), green.rgb()) << preset.id;
        // The content's own corner pixel lies outside the 20-pixel rounding.
        EXPECT_NE(out.pixel(14, 14), green.rgb()) << preset.id;
        EXPECT_EQ(qAlpha(out.pixel(14, 14)), 255) << preset.id;
    }
}

TEST(Backdrop, UnknownPresetFallsBackToTheFirstGradient)
{
    Backdrop backdrop = enabled(42);
    const QImage out = backdrop.render(solid({100, 100}, Qt::white));
    EXPECT_TRUE(near(out.pixel(0, 0), BackdropPreset::all()[0].a, 3));
    EXPECT_TRUE(near(out.pixel(out.width() - 1, out.height() - 1), BackdropPreset::all()[0].b, 3));
}

TEST(Backdrop, TransparentContentShowsWhiteOnTheImagePresetAndNothingOnGradients)
{
    const QImage clear = solid({100, 100}, Qt::transparent);
    const QImage onImage = enabled(8).render(clear);
    EXPECT_EQ(onImage.pixel(57, 57), qRgba(255, 255, 255, 255));
    const QImage onGradient = enabled(3).render(clear);
    EXPECT_EQ(qAlpha(onGradient.pixel(57, 57)), 0);
}

TEST(Backdrop, ShadowDarkensBelowTheContentOnly)
{
    const QImage image = solid({400, 200}, Qt::white);
    Backdrop plain = enabled(6);
    plain.shadow = false;
    const QImage without = plain.render(image);
    const QImage with = enabled(6).render(image);
    // Content at (28, 28); s = 14, so the shadow falls about 5 px lower and blurs 7 px.
    const auto darkening
        = [&](int x, int y) { return qGray(without.pixel(x, y)) - qGray(with.pixel(x, y)); };
    EXPECT_GT(darkening(228, 230), 20);
    EXPECT_GT(darkening(228, 230), darkening(228, 25) + 10);
    // Beside the content too, and past its rounded corners, where the shadow shows
    // around the part the content covers.
    for (const QPoint at : {QPoint(25, 128), QPoint(430, 128), QPoint(30, 231), QPoint(426, 231)})
        EXPECT_GT(darkening(at.x(), at.y()), 5) << at.x() << "," << at.y();
    EXPECT_EQ(darkening(0, 0), 0);
    EXPECT_EQ(darkening(455, 255), 0);
    EXPECT_EQ(with.pixel(228, 128), qRgb(255, 255, 255));
}

TEST(Backdrop, CoverBlursAHardEdgeIntoASmoothRamp)
{
    QImage source = solid({200, 100}, Qt::black);
    QPainter(&source).fillRect(100, 0, 100, 100, Qt::white);
    const QImage cover = coverImage(source, {400, 200});
    ASSERT_EQ(cover.size(), QSize(400, 200));
    int steepest = 0;
    for (int x = 1; x < cover.width(); ++x)
        steepest = std::max(
            steepest, std::abs(qGray(cover.pixel(x, 100)) - qGray(cover.pixel(x - 1, 100))));
    // Sigma 10: the 255 jump spreads over some 50 pixels.
    EXPECT_LT(steepest, 12);
    EXPECT_LT(qGray(cover.pixel(5, 100)), 10);
    EXPECT_GT(qGray(cover.pixel(394, 100)), 225);
    EXPECT_NEAR(qGray(cover.pixel(200, 100)), 115, 25);
    EXPECT_TRUE(coverImage(QImage(), {10, 10}).isNull());
}
