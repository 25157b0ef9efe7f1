#include "imagedoc/AnnotRenderer.h"

#include "RenderProbe.h"
#include "imagedoc/ImageEffects.h"

#include <QPainter>
#include <QtConcurrent/QtConcurrentRun>
#include <functional>

using namespace probe;

namespace
{

const RGBA red{1, 0, 0, 1};
const RGBA blue{0, 0, 1, 1};
const QRgb redPixel = qRgb(255, 0, 0);
const QRgb bluePixel = qRgb(0, 0, 255);
const QRgb boxGrey = qRgb(18, 18, 18);

QRgb mix(QRgb under, QRgb over, double alpha)
{
    const auto c = [&](int u, int o) { return int(std::lround(u * (1 - alpha) + o * alpha)); };
    return qRgb(
        c(qRed(under), qRed(over)), c(qGreen(under), qGreen(over)), c(qBlue(under), qBlue(over)));
}

} // namespace

TEST(AnnotRenderer, EveryToolDrawsWhereItShould)
{
    const QImage base = gradientBase();
    const auto same = [](QRgb b) { return b; };
    const auto isRed = [](QRgb) { return redPixel; };
    struct Case {
        const char* what;
        Annot annot;
        QPoint probe;
        std::function<QRgb(QRgb)> expected;
        int tolerance = 2;
    };
    Annot bubble = annot(AnnotTool::text, {{60, 60}}, blue, 4, 1);
    bubble.text = QStringLiteral("Hi");
    Annot box = annot(AnnotTool::translation, {{40, 40}, {140, 60}}, red, 1);
    box.fill = RGBA{0, 1, 0, 1};
    const Case cases[] = {
        {"pen stroke", annot(AnnotTool::pen, {{20, 20}, {60, 20}, {100, 20}}, red), {60, 20},
            isRed},
        {"highlighter multiplies at 0.4",
            annot(AnnotTool::highlighter, {{20, 20}, {100, 20}}, {0, 1, 1, 1}), {60, 20},
            [](QRgb b) { return qRgb(int(qRed(b) * 0.6 + 0.5), qGreen(b), qBlue(b)); }},
        {"rect outline", annot(AnnotTool::rect, {{20, 20}, {100, 80}}, red), {60, 20}, isRed},
        {"rect outline leaves the inside", annot(AnnotTool::rect, {{20, 20}, {100, 80}}, red),
            {60, 50}, same},
        {"rect filled at 0.22", annot(AnnotTool::rect, {{20, 20}, {100, 80}}, red, 4, 1), {60, 50},
            [](QRgb b) { return mix(b, redPixel, 0.22); }},
        {"ellipse outline top", annot(AnnotTool::ellipse, {{20, 20}, {100, 80}}, red), {60, 20},
            isRed},
        {"ellipse misses the box corner", annot(AnnotTool::ellipse, {{20, 20}, {100, 80}}, red),
            {22, 22}, same},
        {"filled ellipse", annot(AnnotTool::ellipse, {{20, 20}, {100, 80}}, red, 4, 1), {60, 50},
            [](QRgb b) { return mix(b, redPixel, 0.22); }},
        {"straight arrow shaft", annot(AnnotTool::arrow, {{20, 80}, {200, 80}}, red), {100, 80},
            isRed},
        {"arrow head", annot(AnnotTool::arrow, {{20, 80}, {200, 80}}, red), {190, 83}, isRed},
        {"straight arrow has no tail head", annot(AnnotTool::arrow, {{20, 80}, {200, 80}}, red),
            {34, 85}, same, 40},
        {"double arrow tail head", annot(AnnotTool::arrow, {{20, 80}, {200, 80}}, red, 4, 2),
            {34, 85}, isRed},
        // quadratic through (110, 26): half way lies at about (106.9, 51.2)
        {"curved arrow bends", annot(AnnotTool::arrow, {{20, 80}, {200, 80}}, red, 4, 1), {107, 51},
            isRed},
        {"curved arrow leaves the chord", annot(AnnotTool::arrow, {{20, 80}, {200, 80}}, red, 4, 1),
            {110, 80}, same, 40},
        {"line", annot(AnnotTool::line, {{20, 140}, {200, 140}}, red), {100, 140}, isRed},
        {"bubble body left of the text", bubble, {48, 70}, [](QRgb) { return bluePixel; }},
        {"counter disc", annot(AnnotTool::counter, {{120, 80}}, red, 2), {111, 80}, isRed},
        {"spotlight dims outside", annot(AnnotTool::spotlight, {{50, 50}, {150, 110}}, red),
            {20, 20}, [](QRgb b) { return scaled(b, 0.4); }},
        {"spotlight keeps inside", annot(AnnotTool::spotlight, {{50, 50}, {150, 110}}, red),
            {100, 80}, same},
        {"black box", annot(AnnotTool::blur, {{50, 50}, {150, 110}}, red, 4, 2), {100, 80},
            [](QRgb) { return boxGrey; }},
        {"translation box with fill", box, {39, 50}, [](QRgb) { return qRgb(0, 255, 0); }},
        {"translation box margin ends", box, {37, 50}, same},
    };
    for (const Case& c : cases) {
        const QImage out = flat(base, {c.annot});
        EXPECT_TRUE(
            pixelNear(out, c.probe.x(), c.probe.y(), c.expected(base.pixel(c.probe)), c.tolerance))
            << c.what;
    }
}

TEST(AnnotRenderer, ToolsThatDrawNothingLeaveTheBase)
{
    const QImage base = gradientBase();
    for (AnnotTool tool : {AnnotTool::select, AnnotTool::crop, AnnotTool::erase, AnnotTool::picker})
        EXPECT_EQ(flat(base, {annot(tool, {{10, 10}, {200, 150}}, red)}), base)
            << rawValue(tool).toStdString();
    // A blur whose copy is still being made hides its area under plain grey, never the
    // sharp picture, and leaves the rest alone.
    for (int style : {0, 1}) {
        const QImage out
            = flat(base, {annot(AnnotTool::blur, {{10, 10}, {200, 150}}, red, 4, style)});
        EXPECT_TRUE(pixelNear(out, 100, 80, qRgb(128, 128, 128))) << style;
        EXPECT_EQ(out.pixel(220, 155), base.pixel(220, 155)) << style;
    }
}

TEST(AnnotRenderer, FlattenKeepsTheBaseSizeAndRefusesAnEmptyBase)
{
    const QImage base = gradientBase(333, 77);
    const QImage out = flat(base, {annot(AnnotTool::line, {{-50, -50}, {500, 500}}, red)});
    EXPECT_EQ(out.size(), QSize(333, 77));
    EXPECT_FALSE(AnnotRenderer::flatten(QImage(), {}).has_value());
}

TEST(AnnotRenderer, LayersPutBlursUnderAndSpotlightsBetween)
{
    const QImage base = plainBase(qRgb(200, 200, 200));
    const Annot arrow = annot(AnnotTool::arrow, {{10, 60}, {190, 60}}, red);
    const Annot blackBox = annot(AnnotTool::blur, {{40, 40}, {120, 80}}, blue, 4, 2);
    const Annot spot = annot(AnnotTool::spotlight, {{130, 20}, {180, 100}}, red);
    const Annot counter = annot(AnnotTool::counter, {{30, 20}}, blue, 2);

    // Listed after the arrow, the box still lies under it.
    for (const auto& list : {std::vector{arrow, blackBox}, std::vector{blackBox, arrow}}) {
        const QImage out = flat(base, list);
        EXPECT_TRUE(pixelNear(out, 80, 60, redPixel));
        EXPECT_TRUE(pixelNear(out, 80, 45, boxGrey));
    }
    // The spotlight listed last dims the box but not the arrow or the counter.
    const QImage out = flat(base, {arrow, counter, blackBox, spot});
    EXPECT_TRUE(pixelNear(out, 80, 45, scaled(boxGrey, 0.4)));
    EXPECT_TRUE(pixelNear(out, 80, 60, redPixel));
    EXPECT_TRUE(pixelNear(out, 21, 20, bluePixel));
    EXPECT_TRUE(pixelNear(out, 150, 30, qRgb(200, 200, 200)));
    EXPECT_TRUE(pixelNear(out, 150, 60, redPixel));
}

TEST(AnnotRenderer, SpotlightsShareOneEvenOddDimming)
{
    const QRgb grey = qRgb(200, 200, 200);
    const QImage base = plainBase(grey);
    const Annot a = annot(AnnotTool::spotlight, {{20, 20}, {100, 100}}, red);
    const Annot b = annot(AnnotTool::spotlight, {{60, 40}, {180, 110}}, red);
    const QImage out = flat(base, {a, b});
    EXPECT_TRUE(pixelNear(out, 5, 5, scaled(grey, 0.4))); // outside both: dimmed once
    EXPECT_TRUE(pixelNear(out, 40, 60, grey)); // inside one only
    EXPECT_TRUE(pixelNear(out, 150, 60, grey)); // inside the other only
    EXPECT_TRUE(pixelNear(out, 80, 70, scaled(grey, 0.4))); // inside both: dimmed again

    // Skipped, the spotlight takes no part in the dimming.
    EXPECT_EQ(flat(base, {}), base);
    QImage skipped = base.copy();
    {
        QPainter p(&skipped);
        AnnotRenderer::render(p, {a, b}, {base}, b.id);
    }
    EXPECT_TRUE(pixelNear(skipped, 150, 60, scaled(grey, 0.4)));
    EXPECT_TRUE(pixelNear(skipped, 40, 60, grey));

    // A spotlight drawn alone, as while it is dragged, dims over the shared layer.
    QImage dragged = flat(base, {a});
    {
        QPainter p(&dragged);
        AnnotRenderer::draw(p, b, {base});
    }
    EXPECT_TRUE(pixelNear(dragged, 5, 5, scaled(grey, 0.16)));
    EXPECT_TRUE(pixelNear(dragged, 40, 60, scaled(grey, 0.4)));
}

TEST(AnnotRenderer, BlurStylesShowTheirCopyOrABlackBox)
{
    const QImage base = gradientBase();
    const QImage pixelated = *ImageEffects::pixellate(base);
    const QImage blurred = *ImageEffects::blurred(base);
    const QPoint inside(100, 80);
    struct Case {
        int style;
        RGBA color;
        QRgb expected;
    };
    const Case cases[] = {
        {0, red, pixelated.pixel(inside)},
        {5, red, pixelated.pixel(inside)}, // unknown styles pixellate
        {1, red, blurred.pixel(inside)}, {2, red, boxGrey},
        {2, {1, 1, 1, 0.3}, boxGrey}, // the colour plays no part
    };
    for (const Case& c : cases) {
        const Annot a = annot(AnnotTool::blur, {{60, 50}, {160, 120}}, c.color, 4, c.style);
        const QImage out = flat(base, {a}, &pixelated, &blurred);
        EXPECT_TRUE(pixelNear(out, inside.x(), inside.y(), c.expected)) << "style " << c.style;
        EXPECT_TRUE(pixelNear(out, 40, 40, base.pixel(40, 40))) << "style " << c.style;
    }
}

TEST(AnnotRenderer, HighlighterMultipliesAndPenKeepsItsAlpha)
{
    const QImage white = plainBase(qRgb(255, 255, 255));
    const QImage black = plainBase(qRgb(0, 0, 0));
    const Annot marker = annot(AnnotTool::highlighter, {{20, 50}, {180, 50}}, {0, 0.5, 1, 1}, 4);
    // 0.6 + 0.4 × colour on white
    EXPECT_TRUE(pixelNear(flat(white, {marker}), 100, 50, qRgb(153, 204, 255)));
    EXPECT_TRUE(pixelNear(flat(black, {marker}), 100, 50, qRgb(0, 0, 0)));
    // The wide square caps reach 2.5 × width past the ends.
    EXPECT_TRUE(pixelNear(flat(white, {marker}), 12, 50, qRgb(153, 204, 255)));

    const Annot pen = annot(AnnotTool::pen, {{20, 50}, {180, 50}}, {1, 0, 0, 0.5}, 4);
    EXPECT_TRUE(pixelNear(flat(white, {pen}), 100, 50, qRgb(255, 128, 128)));
    // A stroke that never moved is a round dot.
    for (const Annot& dot : {annot(AnnotTool::pen, {{100, 60}}, red, 10),
             annot(AnnotTool::pen, {{100, 60}, {100, 60}}, red, 10),
             annot(AnnotTool::line, {{100, 60}, {100, 60}}, red, 10)}) {
        const QImage dotted = flat(white, {dot});
        EXPECT_TRUE(pixelNear(dotted, 100, 60, redPixel)) << rawValue(dot.tool).toStdString();
        EXPECT_TRUE(pixelNear(dotted, 104, 64, qRgb(255, 255, 255)));
    }
    const Annot stillArrow = annot(AnnotTool::arrow, {{100, 60}, {100, 60}}, red, 10);
    EXPECT_TRUE(pixelNear(flat(white, {stillArrow}), 100, 60, redPixel));
}

TEST(AnnotRenderer, LensShowsTheUnblurredBaseMagnified)
{
    const QImage base = gradientBase();
    const QImage blurred = *ImageEffects::blurred(base);
    const QPointF c(120, 80);
    const Annot cover = annot(AnnotTool::blur, {{60, 40}, {180, 120}}, red, 4, 2);
    for (int style : {0, 1}) {
        const double zoom = style == 1 ? 3 : 2;
        const Annot lens = annot(AnnotTool::magnifier, {c, c + QPointF(40, 0)}, blue, 4, style);
        const QImage out = flat(base, {cover, lens}, nullptr, &blurred);
        // 24 pixels right of the centre shows the base 24 / zoom pixels right of it.
        const int shown = int(std::lround(120 + 24 / zoom));
        EXPECT_TRUE(pixelNear(out, 144, 80, base.pixel(shown, 80), 3)) << "zoom " << zoom;
        EXPECT_TRUE(pixelNear(out, 120, 100, base.pixel(120, int(80 + 20 / zoom)), 3));
        // White ring of width 3 on the rim, coloured edge just outside it.
        EXPECT_TRUE(pixelNear(out, 159, 80, qRgb(255, 255, 255), 3));
        EXPECT_TRUE(pixelNear(out, 161, 80, bluePixel, 10));
    }
    // Dragged shorter than 8 pixels, the lens still has radius 8.
    const Annot tiny = annot(AnnotTool::magnifier, {c, c + QPointF(2, 0)}, blue, 4);
    const QImage out = flat(base, {tiny});
    EXPECT_TRUE(pixelNear(out, 127, 80, qRgb(255, 255, 255), 3));
}

TEST(AnnotRenderer, CounterBadgeRingPointerAndShadow)
{
    const QImage base = plainBase(qRgb(255, 255, 255));
    const RGBA green{0, 0.6, 0.2, 1};
    const QRgb greenPixel = qRgb(0, 153, 51);
    // width 2: r = 14; ring centred 13.16 from the centre, 1.68 wide.
    Annot badge = annot(AnnotTool::counter, {{100, 60}, {160, 60}}, green, 2);
    badge.number = 7;
    const QImage out = flat(base, {badge});
    EXPECT_TRUE(pixelNear(out, 100, 60 - 14, qRgb(255, 255, 255), 16)); // ring
    EXPECT_TRUE(pixelNear(out, 100, 60 - 11, greenPixel, 4)); // disc inside the ring
    EXPECT_TRUE(pixelNear(out, 140, 60, greenPixel, 4)); // pointer
    // The shadow's upward offset darkens above the badge more than below it.
    EXPECT_LT(qGray(out.pixel(100, 60 - 16)), qGray(out.pixel(100, 60 + 16)));

    // A drag within 1.2 r places no pointer.
    Annot alone = badge;
    alone.points = {{100, 60}};
    badge.points = {{100, 60}, {116.5, 60}};
    EXPECT_EQ(flat(base, {badge}), flat(base, {alone}));
    badge.points = {{100, 60}, {117, 60}};
    EXPECT_NE(flat(base, {badge}), flat(base, {alone}));

    // Light colours get a black number, dark ones a white one: count dark pixels in the disc.
    const auto darkPixels = [&](const RGBA& color) {
        Annot b = annot(AnnotTool::counter, {{100, 60}}, color, 2);
        b.number = 8;
        const QImage img = flat(base, {b});
        int dark = 0;
        for (int y = 52; y <= 68; ++y)
            for (int x = 94; x <= 106; ++x)
                dark += qGray(img.pixel(x, y)) < 60;
        return dark;
    };
    EXPECT_GT(darkPixels({1, 1, 0.5, 1}), 20);
    EXPECT_EQ(darkPixels({1, 1, 0, 1}), 0); // yellow is not light: white number on yellow
}

TEST(AnnotRenderer, ShadowsFollowALongDiagonalWithoutSeams)
{
    const QRgb grey = qRgb(200, 200, 200);
    const QImage base = plainBase(grey, 600, 400);
    const Annot arrow = annot(AnnotTool::arrow, {{5, 5}, {590, 390}}, red, 4);
    const QImage out = flat(base, {arrow});
    // Walk along the shaft: 4 pixels to either side lies in its shadow everywhere.
    const QPointF along = QPointF(585, 385) / std::hypot(585.0, 385.0);
    const QPointF side(-along.y(), along.x());
    for (double t = 20; t < 660; t += 7) {
        for (double s : {-4.0, 4.0}) {
            const QPoint p = (QPointF(5, 5) + t * along + s * side).toPoint();
            const int gray = qGray(out.pixel(p));
            EXPECT_LT(gray, 196) << "at " << t << " side " << s;
            EXPECT_GT(gray, 120) << "at " << t << " side " << s;
        }
    }
    EXPECT_EQ(out.pixel(500, 50), grey);
    EXPECT_EQ(out.pixel(60, 350), grey);
}

TEST(AnnotRenderer, TranslationBoxGrowsByItsHeightAndFitsItsText)
{
    const QImage base = plainBase(qRgb(0, 0, 0));
    Annot box = annot(AnnotTool::translation, {{40, 40}, {140, 65}}, red, 1);
    // An empty box is still painted, white without a fill.
    const QImage out = flat(base, {box});
    // 25 high: 2 pixels of margin on each side
    EXPECT_TRUE(pixelNear(out, 38, 52, qRgb(255, 255, 255)));
    EXPECT_TRUE(pixelNear(out, 141, 52, qRgb(255, 255, 255)));
    EXPECT_TRUE(pixelNear(out, 36, 52, qRgb(0, 0, 0)));
    EXPECT_TRUE(pixelNear(out, 143, 52, qRgb(0, 0, 0)));
    EXPECT_TRUE(pixelNear(out, 90, 38, qRgb(255, 255, 255)));
    EXPECT_TRUE(pixelNear(out, 90, 36, qRgb(0, 0, 0)));

    box.text = QStringLiteral("Xin chào");
    const QImage written = flat(base, {box});
    int red = 0;
    for (int y = 38; y < 68; ++y)
        for (int x = 38; x < 143; ++x)
            red += qRed(written.pixel(x, y)) > 200 && qGreen(written.pixel(x, y)) < 80;
    EXPECT_GT(red, 40);
}

TEST(AnnotRenderer, FittedTextSizes)
{
    const QString longText = QStringLiteral(
        "Một câu rất dài không thể nào vừa trong một dòng của hộp nhỏ này được đâu");
    struct Case {
        const char* what;
        QString text;
        QRectF rect;
        double size;
    };
    const Case cases[] = {
        {"long text stops one step below the floor of 8", longText, {0, 0, 100, 20}, 7.6},
        {"start size at or below the floor of 7 stays", longText, {0, 0, 100, 8}, 6.24},
        {"short text keeps the start size", QStringLiteral("Hi"), {0, 0, 100, 20}, 15.6},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(AnnotRenderer::fittedTextSize(c.text, c.rect), c.size, 1e-9) << c.what;

    // Between the extremes the chosen size is the first whose line fits in 1.02 × width.
    const QRectF q(0, 0, 120, 30);
    const QString text = QStringLiteral("Bản dịch vừa vặn");
    const double s = AnnotRenderer::fittedTextSize(text, q);
    EXPECT_LT(s, 0.78 * 30);
    EXPECT_GT(s, 12);
    EXPECT_LE(AnnotText::measure(text, s, AnnotText::Weight::medium).width(), 1.02 * 120);
    EXPECT_GT(AnnotText::measure(text, s + 0.5, AnnotText::Weight::medium).width(), 1.02 * 120);
}

TEST(AnnotRenderer, DifferentDocumentsRenderOnTwoThreadsAtOnce)
{
    const auto document = [](int seed) {
        std::vector<Annot> annots;
        for (int i = 0; i < 12; ++i) {
            const double x = 10 + (i * 37 + seed * 11) % 180;
            const double y = 10 + (i * 23 + seed * 7) % 120;
            Annot a = annot(allAnnotTools()[2 + (i + seed) % 14], {{x, y}, {x + 40, y + 25}},
                {0.2 * (i % 5), 0.5, 1 - 0.1 * i, 1}, 1 + i % 4, i % 3);
            a.text = QStringLiteral("Chữ %1").arg(i);
            a.number = i;
            annots.push_back(a);
        }
        return annots;
    };
    const QImage baseA = gradientBase();
    const QImage baseB = plainBase(qRgb(30, 90, 160), 240, 160);
    const QImage pixA = *ImageEffects::pixellate(baseA);
    const QImage pixB = *ImageEffects::pixellate(baseB);
    const auto docA = document(1);
    const auto docB = document(2);
    const QImage expectedA = flat(baseA, docA, &pixA);
    const QImage expectedB = flat(baseB, docB, &pixB);

    const auto many = [](const QImage& base, const std::vector<Annot>& doc, const QImage* pix) {
        QList<QImage> results;
        for (int i = 0; i < 20; ++i)
            results << *AnnotRenderer::flatten(base, doc, pix);
        return results;
    };
    auto a = QtConcurrent::run(many, baseA, docA, &pixA);
    auto b = QtConcurrent::run(many, baseB, docB, &pixB);
    for (const QImage& image : a.result())
        EXPECT_EQ(image, expectedA);
    for (const QImage& image : b.result())
        EXPECT_EQ(image, expectedB);
}
