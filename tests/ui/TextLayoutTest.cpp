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
