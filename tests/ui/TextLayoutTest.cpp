#include "ui/TextLayout.h"

#include "ui/Theme.h"

#include <QFontMetricsF>
#include <QTextLayout>
#include <gtest/gtest.h>

TEST(TextLayout, LinesStackWithinTheWidthAndAWordTooLongBreaksAnywhere)
{
    const QFont font = Theme::font(12);
    const qreal width = QFontMetricsF(font).horizontalAdvance(QStringLiteral("abcdefgh"));
    QTextLayout layout(QStringLiteral("ab cd ") + QString(40, u'x'), font);
    layout.setTextOption(TextLayout::wrapOption());

    const qreal height = TextLayout::layOut(layout, width);

    ASSERT_GE(layout.lineCount(), 4); // "ab cd " and the long word over several lines
    qreal y = 0;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        EXPECT_DOUBLE_EQ(line.y(), y) << "line " << i;
        EXPECT_LE(line.naturalTextWidth(), width + 0.5) << "line " << i;
        y += line.height();
    }
    EXPECT_DOUBLE_EQ(height, y);
    EXPECT_EQ(layout.lineAt(0).textLength(), 6);
}

TEST(TextLayout, StopsAfterTheLineThatSaysSo)
{
    const QFont font = Theme::font(12);
    QTextLayout layout(QStringLiteral("one two three four five six"), font);
    layout.setTextOption(TextLayout::wrapOption());
    const qreal width = QFontMetricsF(font).horizontalAdvance(QStringLiteral("three "));

    int seen = 0;
    const qreal height = TextLayout::layOut(layout, width, [&](QTextLine&) { return ++seen < 2; });

    EXPECT_EQ(seen, 2);
    EXPECT_EQ(layout.lineCount(), 2);
    EXPECT_DOUBLE_EQ(height, layout.lineAt(0).height() + layout.lineAt(1).height());
}

TEST(TextLayout, ElidedLinesCutOnlyTheLastLineWithAnEllipsis)
{
    const QFont font = Theme::font(12);
    const QFontMetricsF metrics(font);
    const qreal width = metrics.horizontalAdvance(QStringLiteral("Bildschirmteil zu"));
    const QString text = QStringLiteral("Zieh einen Rahmen um den Bildschirmteil zu dem Text");
    const QStringList two = TextLayout::elidedLines(text, font, width, 2).split(u'\n');
    ASSERT_EQ(two.size(), 2);
    EXPECT_FALSE(two[0].endsWith(u'…'));
    EXPECT_TRUE(two[1].endsWith(u'…'));
    for (const QString& line : two)
        EXPECT_LE(metrics.horizontalAdvance(line), width + 0.5) << line.toStdString();
    // Words are never cut where the text fits.
    EXPECT_EQ(TextLayout::elidedLines(QStringLiteral("ab cd"), font, width, 2), "ab cd");
    EXPECT_EQ(TextLayout::elidedLines(text, font, 10'000, 1), text);
}
