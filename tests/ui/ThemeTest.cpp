#include "ui/Theme.h"

#include <QFontMetricsF>
#include <QLabel>
#include <gtest/gtest.h>

TEST(Theme, WhiteTonesLightenAndOpacitiesMultiply)
{
    struct Case {
        QColor color;
        double alpha;
    };
    // The tones the editor and the meeting window once kept apart (0.92 against 0.93,
    // 0.075 against 0.08) are one tone each now.
    const Case cases[] = {{Theme::text(), 0.92}, {Theme::textDim(), 0.55},
        {Theme::textFaint(), 0.32}, {Theme::line(), 0.08}, {Theme::hover(), 0.06},
        {Theme::Meeting::card(), 0.045}, {Theme::Editor::fill(), 0.055}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.color.rgb() & 0xffffff, 0xffffffu);
        EXPECT_NEAR(c.color.alphaF(), c.alpha, 0.003);
    }
    EXPECT_EQ(Theme::Editor::background().alpha(), 255);
    EXPECT_EQ(Theme::Meeting::background().alpha(), 255);
    // A further opacity multiplies the colour's own instead of replacing it.
    EXPECT_NEAR(Theme::withOpacity(Theme::textDim(), 0.5).alphaF(), 0.275, 0.005);
    EXPECT_EQ(
        Theme::withOpacity(Theme::Editor::accent(), 0.85).rgb(), Theme::Editor::accent().rgb());
}

TEST(Theme, TabularDigitsShareOneWidth)
{
    for (QFont::Weight weight : {QFont::Normal, QFont::Medium, QFont::DemiBold}) {
        for (qreal size : {11.0, 13.0}) {
            const QFont font = Theme::font(size, weight, true);
            EXPECT_EQ(font.pixelSize(), qRound(size));
            EXPECT_EQ(font.weight(), weight);
            const QFontMetricsF metrics(font);
            for (QChar digit : QStringLiteral("023456789"))
                EXPECT_EQ(metrics.horizontalAdvance(digit), metrics.horizontalAdvance(u'1'))
                    << digit.toLatin1();
        }
    }
}

TEST(Theme, StyleSheetColoursReadBackAsTheSameColour)
{
    // Opacities near the ends are where a style sheet misreads 0..255 against 0..1.
    for (int alpha : {255, 20, 38, 1, 0}) {
        QColor color(10, 132, 255);
        color.setAlpha(alpha);
        QLabel label;
        label.setStyleSheet(QStringLiteral("color: %1;").arg(Theme::cssColor(color)));
        label.ensurePolished();
        EXPECT_EQ(label.palette().color(QPalette::WindowText).rgba(), color.rgba())
            << Theme::cssColor(color).toStdString();
    }
}
