#include "video/FrameRenderer.h"
#include "video/TitleImage.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace
{

QImage flat(int w, int h, QColor color)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}

Backdrop backdrop(int preset, double padding, double radius, bool shadow)
{
    Backdrop b;
    b.enabled = true;
    b.preset = preset;
    b.padding = padding;
    b.radius = radius;
    b.shadow = shadow;
    return b;
}

Segment title(QString text, double start, double end, int pos = 2)
{
    Segment s;
    s.kind = SegmentKind::title;
    s.start = start;
    s.end = end;
    s.text = std::move(text);
    s.titlePos = pos;
    return s;
}

// A dark box over `rect` for the first second.
Segment darkBox(QRectF rect)
{
    Segment s;
    s.kind = SegmentKind::blur;
    s.end = 1;
    s.rect = rect;
    s.blurStyle = 2;
    return s;
}

// The box of pixels that differ and the largest change of any channel inside it.
struct Change {
    QRect box;
    int most = 0;
};
Change changeBetween(const QImage& a, const QImage& b)
{
    Change c;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            if (p == q)
                continue;
            c.box |= QRect(x, y, 1, 1);
            c.most = std::max({c.most, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                std::abs(qBlue(p) - qBlue(q))});
        }
    return c;
}

const QRgb kWhite = qRgb(255, 255, 255);
// Preset 7 is one flat near-black colour.
const QRgb kNearBlack = qRgb(13, 13, 15);

} // namespace

TEST(FrameCompositionTest, PaddingShrinksTheFrameIntoTheMiddle)
{
    FrameRenderer fx;
    // pad = 40 on a 400 × 200 frame: canvas 480 × 280, k = 5/7, the frame 285.7 × 142.9
    // at (57.1, 28.6).
    const QImage out
        = fx.render(flat(400, 200, Qt::white), {{}, backdrop(7, 0.1, 0, false), false}, 0);
    ASSERT_EQ(out.size(), QSize(400, 200));
    EXPECT_EQ(out.pixel(56, 100), kNearBlack);
    EXPECT_EQ(out.pixel(58, 100), kWhite);
    EXPECT_EQ(out.pixel(341, 100), kWhite);
    EXPECT_EQ(out.pixel(343, 100), kNearBlack);
    EXPECT_EQ(out.pixel(200, 27), kNearBlack);
    EXPECT_EQ(out.pixel(200, 29), kWhite);
    EXPECT_EQ(out.pixel(200, 170), kWhite);
    EXPECT_EQ(out.pixel(200, 172), kNearBlack);
}

TEST(FrameCompositionTest, WithoutPaddingOnlyTheRoundedCornersShowTheBackground)
{
    FrameRenderer fx;
    // radius 0.05 of the 200-pixel side: 10-pixel corners.
    const QImage out
        = fx.render(flat(400, 200, Qt::white), {{}, backdrop(7, 0, 0.05, false), false}, 0);
    for (QPoint p : {QPoint(0, 0), QPoint(1, 1), QPoint(399, 0), QPoint(398, 198), QPoint(0, 199)})
        EXPECT_EQ(out.pixel(p), kNearBlack) << p.x() << "," << p.y();
    for (QPoint p : {QPoint(5, 5), QPoint(10, 0), QPoint(0, 10), QPoint(200, 0), QPoint(394, 194),
             QPoint(399, 100)})
        EXPECT_EQ(out.pixel(p), kWhite) << p.x() << "," << p.y();
    // Between the two an antialiased edge, neither colour.
    const QRgb edge = out.pixel(2, 3);
    EXPECT_GT(qRed(edge), 13);
    EXPECT_LT(qRed(edge), 255);
}

TEST(FrameCompositionTest, UnknownPresetDrawsTheDefaultGradientTopLeftToBottomRight)
{
    FrameRenderer fx;
    const QImage out
        = fx.render(flat(400, 200, Qt::white), {{}, backdrop(99, 0.1, 0, false), false}, 0);
    const auto near = [](QRgb p, double r, double g, double b) {
        return std::abs(qRed(p) - r * 255) < 8 && std::abs(qGreen(p) - g * 255) < 8
            && std::abs(qBlue(p) - b * 255) < 8;
    };
    EXPECT_TRUE(near(out.pixel(0, 0), 0.38, 0.36, 0.98)) << std::hex << out.pixel(0, 0);
    EXPECT_TRUE(near(out.pixel(399, 199), 0.85, 0.35, 0.95)) << std::hex << out.pixel(399, 199);
}

TEST(FrameCompositionTest, TheAspectSettingIsNotUsedForVideo)
{
    FrameRenderer fx;
    Backdrop square = backdrop(2, 0.1, 0.03, true);
    square.aspect = 2;
    const QImage frame = flat(400, 200, Qt::white);
    EXPECT_EQ(fx.render(frame, {{}, square, false}, 0),
        fx.render(frame, {{}, backdrop(2, 0.1, 0.03, true), false}, 0));
}

TEST(FrameCompositionTest, TheShadowFallsBelowTheFrame)
{
    FrameRenderer fx;
    const QImage frame = flat(400, 200, Qt::white);
    const QImage lit = fx.render(frame, {{}, backdrop(6, 0.1, 0, false), false}, 0);
    const QImage shaded = fx.render(frame, {{}, backdrop(6, 0.1, 0, true), false}, 0);
    // 3 pixels beyond the bottom and the top edge of the frame (28.6 … 171.4).
    const int below = qRed(lit.pixel(200, 174)) - qRed(shaded.pixel(200, 174));
    const int above = qRed(lit.pixel(200, 25)) - qRed(shaded.pixel(200, 25));
    EXPECT_GT(below, 20);
    EXPECT_GT(below, above + 10);
    EXPECT_EQ(lit.pixel(200, 100), shaded.pixel(200, 100));
}

TEST(FrameCompositionTest, ThePicturePresetBlursTheFrameAsItArrived)
{
    FrameRenderer fx;
    const Segment box = darkBox({0, 0, 1, 1});
    // Preset 8 blurs the picture behind it: green from the untouched frame, while the
    // frame itself is covered by the dark box.
    const QImage out
        = fx.render(flat(400, 200, Qt::green), {{box}, backdrop(8, 0.1, 0, false), false}, 0.5);
    EXPECT_GT(qGreen(out.pixel(5, 100)), 150);
    EXPECT_LT(qRed(out.pixel(5, 100)), 40);
    EXPECT_EQ(out.pixel(200, 100), QColor::fromRgbF(0.06f, 0.06f, 0.07f).rgb());
}

TEST(FrameCompositionTest, AZoomedFrameSitsOnTheBackdrop)
{
    QImage frame = flat(400, 200, Qt::blue);
    QPainter(&frame).fillRect(0, 0, 200, 100, Qt::red);
    Segment zoom;
    zoom.kind = SegmentKind::zoom;
    zoom.start = 0;
    zoom.end = 3;
    zoom.center = {0, 0};
    FrameRenderer fx;
    const QImage out = fx.render(frame, {{zoom}, backdrop(7, 0.1, 0, false), false}, 1.5);
    EXPECT_EQ(out.pixel(60, 31), qRgb(255, 0, 0));
    EXPECT_EQ(out.pixel(340, 169), qRgb(255, 0, 0));
    EXPECT_EQ(out.pixel(20, 100), kNearBlack);
}

TEST(FrameCompositionTest, TitlesFadeAndRiseInAndSinkOut)
{
    FrameRenderer fx;
    const QImage black = flat(800, 1000, Qt::black);
    const auto at = [&](double t, double end = 4) {
        Segment s = title(QStringLiteral("Hello"), 1, end);
        s.titleStyle = 1; // white text: its brightest pixel shows the opacity
        return changeBetween(black, fx.render(black, {{s}, {}, false}, t));
    };
    EXPECT_TRUE(at(1).box.isNull()); // invisible at its start
    const Change full = at(2);
    const Change half = at(1.125);
    EXPECT_EQ(full.most, 255);
    EXPECT_NEAR(half.most, 128, 2);
    // 0.75 % of 1000 pixels lower while half faded in; sinking out the same way.
    EXPECT_NEAR(half.box.top() - full.box.top(), 7.5, 1);
    EXPECT_EQ(at(3.875).box, half.box);
    // A title of 0.4 s peaks at 0.8.
    EXPECT_NEAR(at(1.2, 1.4).most, 204, 2);
    EXPECT_TRUE(at(4.01).box.isNull());
}

TEST(FrameCompositionTest, TitlesSitAtTheTopMiddleOrBottom)
{
    FrameRenderer fx;
    const QImage frame = flat(800, 1000, Qt::black);
    const auto box = [&](int pos) {
        return changeBetween(
            frame, fx.render(frame, {{title(QStringLiteral("Hi"), 0, 9, pos)}, {}, false}, 5))
            .box;
    };
    const QRect top = box(0);
    const QRect middle = box(1);
    const QRect bottom = box(2);
    EXPECT_LT(top.bottom(), 200);
    EXPECT_NEAR(middle.center().y(), 500, 4);
    EXPECT_GT(bottom.top(), 800);
    EXPECT_EQ(box(5), bottom);
    EXPECT_NEAR(top.center().x(), 400, 2);
    // Mirror images of each other about the middle, margins included.
    EXPECT_NEAR(top.top(), 1000 - bottom.bottom() - 1, 3);
}

TEST(FrameCompositionTest, TitleFontFollowsTheFrameHeightWithAFloor)
{
    EXPECT_DOUBLE_EQ(titleFontSize(1080, 1.0), 54);
    EXPECT_DOUBLE_EQ(titleFontSize(1080, 2.0), 108);
    EXPECT_DOUBLE_EQ(titleFontSize(200, 1.0), 14);
    const Segment s = title(QStringLiteral("Xin chào"), 0, 1);
    const QImage small = titleImage(s, {400, 200});
    EXPECT_EQ(small, titleImage(s, {400, 280}));
    const QImage large = titleImage(s, {1920, 1080});
    EXPECT_NEAR(double(large.height()) / small.height(), 54.0 / 14, 0.15);
    EXPECT_NE(titleFont(54).family(), QString());
    EXPECT_TRUE(titleImage(title(QString(), 0, 1), {400, 200}).isNull());
}

TEST(FrameCompositionTest, TitleStylesPickTheirColours)
{
    struct Case {
        int style;
        QColor text;
        std::optional<QColor> pill;
    };
    const Case cases[] = {
        {0, Qt::white, QColor::fromRgbF(0, 0, 0, 0.68f)},
        {9, Qt::white, QColor::fromRgbF(0, 0, 0, 0.68f)},
        {1, Qt::white, std::nullopt},
        {2, QColor::fromRgbF(0.08f, 0.08f, 0.08f), QColor::fromRgbF(1, 1, 1, 0.95f)},
        {3, QColor::fromRgbF(0.05f, 0.05f, 0.05f), QColor::fromRgbF(1, 0.84f, 0.1f)},
    };
    for (const Case& c : cases) {
        const TitleColors colors = titleColors(c.style);
        EXPECT_EQ(colors.text, c.text) << c.style;
        EXPECT_EQ(colors.pill, c.pill) << c.style;
    }
    // The pill is drawn: a yellow pill's middle row is yellow beside the text.
    Segment s = title(QStringLiteral("Hi"), 0, 1);
    s.titleStyle = 3;
    const QImage image = titleImage(s, {800, 600});
    const QRgb side = image.pixel(int(0.4 * 30 + 3), image.height() / 2);
    EXPECT_EQ(qRed(side), 255);
    EXPECT_EQ(qGreen(side), 214);
    EXPECT_EQ(qBlue(side), 26);
}

TEST(FrameCompositionTest, TheTitleCacheStartsAgainPastFortyOne)
{
    EXPECT_EQ(titleKey(title(QStringLiteral("Hello"), 0, 1), {1920, 1080}),
        QStringLiteral("Hello|1.0|0|1920.0x1080.0"));
    Segment sized = title(QStringLiteral("a"), 0, 1);
    sized.titleSize = 0.75;
    sized.titleStyle = 2;
    EXPECT_EQ(titleKey(sized, {640, 360}), QStringLiteral("a|0.75|2|640.0x360.0"));

    FrameRenderer fx;
    const QImage frame = flat(160, 90, Qt::black);
    for (int i = 1; i <= 42; ++i) {
        const Segment s = title(QString::number(i), 0, 2);
        fx.render(frame, {{s}, {}, false}, 1);
        // The same title again takes no room.
        fx.render(frame, {{s}, {}, false}, 1.5);
        ASSERT_EQ(fx.cachedTitleCount(), i <= 41 ? i : 1) << i;
    }
    EXPECT_TRUE(fx.cachesTitle(titleKey(title(QStringLiteral("42"), 0, 2), {160, 90})));
}

TEST(FrameCompositionTest, ThePreviewDrawsTheCurrentEditAtTheStageSize)
{
    FrameRenderer fx;
    const Segment box = darkBox({0, 0, 1, 0.5});
    fx.setEdit({{box}, {}, false});
    const QImage out = fx.renderPreview(flat(1920, 1080, Qt::white), 0.5, {480, 300});
    ASSERT_EQ(out.size(), QSize(480, 270));
    EXPECT_EQ(out.pixel(240, 10), QColor::fromRgbF(0.06f, 0.06f, 0.07f).rgb());
    EXPECT_EQ(out.pixel(240, 260), kWhite);
    // A stage larger than the frame keeps the frame's size.
    EXPECT_EQ(fx.renderPreview(flat(320, 180, Qt::white), 0.5, {640, 480}).size(), QSize(320, 180));
}
