#include "ui/SymbolButton.h"
#include "ui/Theme.h"
#include "videoeditor/ChipChoice.h"
#include "videoeditor/ColorTag.h"
#include "videoeditor/GroupCard.h"
#include "videoeditor/HintText.h"
#include "videoeditor/ValueRow.h"

#include <QApplication>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QSignalSpy>
#include <QTest>
#include <QtMath>
#include <gtest/gtest.h>

namespace
{

void hover(QWidget* widget, bool inside)
{
    if (inside) {
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QApplication::sendEvent(widget, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(widget, &leave);
    }
}

QColor white(qreal opacity)
{
    return QColor::fromRgbF(1, 1, 1, float(opacity));
}

} // namespace

TEST(EditorSymbolButton, ColoursFollowActiveHoverAndDimmed)
{
    struct Case {
        bool active, hovered, dimmed;
        std::optional<QColor> tint;
        QColor symbol, fill;
    };
    const QColor red(Qt::red);
    const QColor text = Theme::text();
    const Case cases[] = {
        {false, false, false, {}, Theme::withOpacity(text, 0.7), Qt::transparent},
        {false, false, true, {}, Theme::withOpacity(text, 0.25), Qt::transparent},
        {false, true, false, {}, text, white(0.09)},
        {false, true, false, red, red, white(0.09)},
        // Hovering a dimmed icon brightens its symbol but draws no fill.
        {false, true, true, red, red, Qt::transparent},
        // Active wins over hover and tint.
        {true, true, false, red, Qt::white, Theme::Editor::accent()},
        {true, false, true, {}, Qt::white, Theme::Editor::accent()},
    };
    for (const Case& c : cases) {
        SymbolButton icon("trash", "Xoá", SymbolButton::editor(30, c.tint));
        icon.setActive(c.active);
        icon.setDimmed(c.dimmed);
        hover(&icon, c.hovered);
        const auto where = testing::Message() << c.active << c.hovered << c.dimmed;
        EXPECT_EQ(icon.symbolColor(), c.symbol) << where;
        EXPECT_EQ(icon.fillColor(), c.fill) << where;
    }
}

TEST(EditorSymbolButton, WholeSquareClicksUnlessDimmed)
{
    SymbolButton icon("scissors", "Cắt", SymbolButton::editor(28));
    EXPECT_EQ(icon.size(), QSize(28, 28));
    EXPECT_EQ(icon.toolTip(), "Cắt");
    EXPECT_EQ(icon.cursor().shape(), Qt::PointingHandCursor);
    QSignalSpy clicks(&icon, &QAbstractButton::clicked);
    for (QPoint corner : {QPoint(0, 0), QPoint(27, 27)})
        QTest::mouseClick(&icon, Qt::LeftButton, {}, corner);
    EXPECT_EQ(clicks.count(), 2);
    icon.setDimmed(true);
    QTest::mouseClick(&icon, Qt::LeftButton, {}, QPoint(14, 14));
    EXPECT_EQ(clicks.count(), 2);
    // Dimmed, it keeps its tooltip for the reason it is unavailable.
    EXPECT_TRUE(icon.isEnabled());
    EXPECT_EQ(icon.toolTip(), "Cắt");
}

TEST(ChipChoice, GridFollowsColumnsOrOneRow)
{
    const QList<ChipChoice::Option> four = {{0, "A"}, {1, "B"}, {2, "C"}, {3, "D"}};
    ChipChoice twoColumns(four, 0, 2);
    twoColumns.resize(206, twoColumns.sizeHint().height());
    EXPECT_EQ(twoColumns.rowCount(), 2);
    EXPECT_EQ(twoColumns.height(), 3 + 26 + 3 + 26 + 3);
    // Chips fill row by row, each column equally wide with 3 between.
    EXPECT_EQ(twoColumns.chipRect(0), QRectF(3, 3, 98.5, 26));
    EXPECT_EQ(twoColumns.chipRect(1), QRectF(104.5, 3, 98.5, 26));
    EXPECT_EQ(twoColumns.chipRect(2), QRectF(3, 32, 98.5, 26));
    EXPECT_TRUE(twoColumns.chipRect(4).isNull());

    ChipChoice oneRow(four, 0);
    oneRow.resize(400, oneRow.sizeHint().height());
    EXPECT_EQ(oneRow.rowCount(), 1);
    EXPECT_EQ(oneRow.height(), 32);
    EXPECT_EQ(oneRow.chipRect(3).top(), 3);
    EXPECT_NEAR(oneRow.chipRect(3).right(), 397, 1e-9);
}

TEST(ChipChoice, TapSelectsAndUnknownSelectionShowsNone)
{
    ChipChoice chips(
        {{QVariant(1.0), "1×"}, {QVariant(2.0), "2×"}, {QVariant(4.0), "4×"}}, QVariant(3.0));
    chips.resize(300, chips.sizeHint().height());
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(chips.isSelected(i));
    QSignalSpy picks(&chips, &ChipChoice::selected);
    QTest::mouseClick(&chips, Qt::LeftButton, {}, chips.chipRect(2).center().toPoint());
    ASSERT_EQ(picks.count(), 1);
    EXPECT_EQ(picks.at(0).at(0).toDouble(), 4.0);
    EXPECT_TRUE(chips.isSelected(2));
    // The track between chips is not a chip.
    QTest::mouseClick(&chips, Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_EQ(picks.count(), 1);
    // The model moving the selection emits nothing.
    chips.setSelection(QVariant(1.0));
    EXPECT_TRUE(chips.isSelected(0));
    EXPECT_EQ(picks.count(), 1);
}

TEST(ChipChoice, LongLabelWidensItsColumnThenWrapsThenShrinks)
{
    ChipChoice chips({{0, "Ngắn"}, {1, "Một nhãn rất dài không vừa chỗ"}, {2, "Vừa"}}, 0);
    const auto chipsWhole = [&] {
        for (int i = 0; i < 3; ++i) {
            if (chips.chipRect(i).width() < chips.labelWidth(i)
                || chips.labelFontSize(i) != ChipChoice::kLabelSize)
                return false;
        }
        return true;
    };
    // Room for equal columns.
    const int roomy = qCeil(3 * chips.labelWidth(1) + 2 * 3 + 2 * 3);
    chips.resize(roomy, 32);
    EXPECT_EQ(chips.rowCount(), 1);
    EXPECT_DOUBLE_EQ(chips.chipRect(0).width(), chips.chipRect(1).width());
    EXPECT_TRUE(chipsWhole());
    // Too narrow for equal columns: the long label's column takes what it needs and the
    // others share the rest evenly.
    const int snug = qCeil(chips.labelWidth(1) + 2 * chips.labelWidth(0) + 2 * 3 + 2 * 3 + 4);
    chips.resize(snug, 32);
    EXPECT_EQ(chips.rowCount(), 1);
    EXPECT_DOUBLE_EQ(chips.chipRect(0).width(), chips.chipRect(2).width());
    EXPECT_GT(chips.chipRect(1).width(), chips.chipRect(0).width());
    EXPECT_TRUE(chipsWhole());
    // Too narrow for one row: fewer columns, more rows, and the track grows to hold them.
    chips.resize(qCeil(chips.labelWidth(1) + chips.labelWidth(0) + 3 + 2 * 3), 32);
    EXPECT_EQ(chips.columnCount(), 2);
    EXPECT_EQ(chips.rowCount(), 2);
    EXPECT_EQ(chips.heightForWidth(chips.width()), 3 + 26 + 3 + 26 + 3);
    EXPECT_TRUE(chipsWhole());
    // Narrower than the long label itself: one column, and that label shrinks to 80
    // percent before it is cut.
    chips.resize(qCeil(chips.labelWidth(1) * 0.9), 32);
    EXPECT_EQ(chips.columnCount(), 1);
    EXPECT_LT(chips.labelFontSize(1), 11.5);
    EXPECT_GT(chips.labelFontSize(1), 11.5 * 0.8);
    EXPECT_DOUBLE_EQ(chips.labelFontSize(0), 11.5);
    chips.resize(60, 32);
    EXPECT_DOUBLE_EQ(chips.labelFontSize(1), 11.5 * 0.8);
}

TEST(ValueRow, ResetIconOnlyWithAResetAction)
{
    ValueRow bare("Tốc độ", "2×");
    bare.resize(250, 30);
    EXPECT_EQ(bare.resetButton(), nullptr);
    EXPECT_EQ(bare.labelPill(), QRectF(0, 0, 250 - 6 - 66, 30));
    EXPECT_EQ(bare.valuePill(), QRectF(184, 0, 66, 30));

    int resets = 0;
    ValueRow row("Tốc độ", "2×", [&] { ++resets; });
    row.resize(250, 30);
    ASSERT_NE(row.resetButton(), nullptr);
    EXPECT_EQ(row.resetButton()->toolTip(), "Reset");
    EXPECT_TRUE(row.labelPill().contains(QRectF(row.resetButton()->geometry())));
    QTest::mouseClick(row.resetButton(), Qt::LeftButton);
    EXPECT_EQ(resets, 1);
}

TEST(GroupCard, HeaderOnlyWithATitleOrATrailingView)
{
    auto* content = new QWidget;
    content->setFixedSize(100, 40);
    GroupCard bare("", content);
    bare.resize(300, bare.sizeHint().height());
    bare.show();
    EXPECT_FALSE(bare.hasHeader());
    EXPECT_EQ(content->y(), 12);
    EXPECT_EQ(content->x(), 12);
    EXPECT_EQ(bare.sizeHint().height(), 12 + 40 + 12);

    GroupCard trailingOnly("", new QWidget, new ColorTag("Mới", Theme::Editor::pink()));
    EXPECT_TRUE(trailingOnly.hasHeader());
    auto* below = new QWidget;
    below->setFixedSize(100, 40);
    GroupCard titled("Nền", below);
    titled.resize(300, titled.sizeHint().height());
    titled.show();
    ASSERT_TRUE(titled.hasHeader());
    EXPECT_EQ(below->y(), titled.header()->geometry().bottom() + 1 + 10);
}

TEST(HintText, WrapsAndGrowsAsItNarrows)
{
    HintText hint("Kéo khung trên hình để chọn vùng phóng to; bấm đúp để đặt lại ở giữa.");
    const int wide = hint.heightForWidth(2000);
    const int narrow = hint.heightForWidth(120);
    EXPECT_GT(wide, 0);
    EXPECT_GT(narrow, 2 * wide);
    EXPECT_TRUE(hint.hasHeightForWidth());
    ColorTag badge("Mới", Theme::Editor::green());
    EXPECT_GT(badge.sizeHint().width(), QFontMetrics(badge.font()).horizontalAdvance("M"));
}
