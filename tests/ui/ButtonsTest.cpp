#include "ui/IconButton.h"
#include "ui/PillButton.h"
#include "ui/UiStyle.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

TEST(IconButton, ColourFollowsActiveThenTintThenSecondary)
{
    IconButton plain("trash", "Delete", 12);
    QColor secondary = plain.palette().color(QPalette::WindowText);
    secondary.setAlphaF(0.55f);
    EXPECT_EQ(plain.foregroundColor(), secondary);

    IconButton tinted("trash", "Delete", 12, QColor(Qt::red));
    EXPECT_EQ(tinted.foregroundColor(), QColor(Qt::red));
    // A toggled-on button shows the accent colour even when it has a tint.
    IconButton active("trash", "Delete", 12, QColor(Qt::red), true);
    EXPECT_EQ(active.foregroundColor(), UiStyle::accentColor());
    active.setActive(false);
    EXPECT_EQ(active.foregroundColor(), QColor(Qt::red));
    EXPECT_EQ(active.toolTip(), "Delete");
}

TEST(IconButton, TheWholeSquareTakesTheClick)
{
    IconButton button("pin", "Pin", 13);
    EXPECT_EQ(button.size(), QSize(28, 28));
    QSignalSpy clicks(&button, &QAbstractButton::clicked);
    for (QPoint corner : {QPoint(0, 0), QPoint(27, 0), QPoint(0, 27), QPoint(27, 27)})
        QTest::mouseClick(&button, Qt::LeftButton, {}, corner);
    EXPECT_EQ(clicks.count(), 4);
    EXPECT_EQ(button.cursor().shape(), Qt::PointingHandCursor);
}

TEST(PillButton, SymbolAddsWidthButNotPadding)
{
    PillButton text("Ghim");
    PillButton withSymbol("Ghim", QStringLiteral("pin"));
    EXPECT_EQ(text.sizeHint().height(), withSymbol.sizeHint().height());
    EXPECT_GT(withSymbol.sizeHint().width(), text.sizeHint().width() + 4);
    const int textWidth
        = QFontMetrics(UiStyle::systemFont(11, QFont::DemiBold)).horizontalAdvance("Ghim");
    EXPECT_NEAR(text.sizeHint().width(), textWidth + 18, 1);

    QSignalSpy clicks(&withSymbol, &QAbstractButton::clicked);
    withSymbol.resize(withSymbol.sizeHint());
    QTest::mouseClick(&withSymbol, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(clicks.count(), 1);
    // Not under the mouse: the resting capsule.
    EXPECT_EQ(withSymbol.fillColor(), UiStyle::white(0.12));
}
