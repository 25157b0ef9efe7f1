// The tool palette, the backdrop panel and the small painted views of the editor.
#include "EditorFixture.h"
#include "imageeditor/BackdropPanel.h"
#include "imageeditor/Checkerboard.h"
#include "imageeditor/ToolPalette.h"
#include "ui/Slider.h"
#include "ui/Switch.h"
#include "ui/SymbolButton.h"
#include "ui/Theme.h"

#include <QComboBox>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <gtest/gtest.h>

namespace
{

struct Panels : testing::Test, EditorFixture {
};

QRgb pixelAt(const QImage& image, int x, int y)
{
    return image.pixel(x, y);
}

} // namespace

TEST_F(Panels, PaletteFollowsTheToolWhoeverChangesIt)
{
    ToolPalette palette(doc);
    palette.show();
    QTest::mouseClick(palette.row(AnnotTool::blur), Qt::LeftButton);
    EXPECT_EQ(doc.tool(), AnnotTool::blur);
    EXPECT_TRUE(palette.rowActive(AnnotTool::blur));
    EXPECT_FALSE(palette.rowActive(AnnotTool::arrow));
    EXPECT_EQ(palette.infoTitle(), label(AnnotTool::blur));
    EXPECT_EQ(palette.infoHint(), hint(AnnotTool::blur));

    // Key glyphs read as Linux key names, and Ctrl-drag is named beside Alt-drag.
    doc.setTool(AnnotTool::select);
    EXPECT_TRUE(palette.infoHint().contains(QStringLiteral("Hold Alt while dragging")))
        << palette.infoHint().toStdString();
    EXPECT_TRUE(palette.infoHint().endsWith(QStringLiteral("Ctrl-drag duplicates too.")));

    // Set from elsewhere (a key, a smart action): translation has no row at all.
    doc.setTool(AnnotTool::translation);
    EXPECT_EQ(palette.row(AnnotTool::translation), nullptr);
    for (AnnotTool tool : allAnnotTools())
        EXPECT_FALSE(palette.rowActive(tool)) << rawValue(tool).toStdString();
    EXPECT_EQ(palette.infoTitle(), label(AnnotTool::translation));
}

TEST_F(Panels, AShortPaletteScrollsToEveryToolAndShowsWhichWayMoreLie)
{
    ToolPalette palette(doc);
    palette.resize(palette.width(), 320);
    palette.show();
    QCoreApplication::processEvents();
    auto* scroll = palette.findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    QScrollBar* bar = scroll->verticalScrollBar();
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_TRUE(bar->isVisible());
    // The list shows that more tools lie below, none above.
    EXPECT_TRUE(palette.moreBelow());
    EXPECT_FALSE(palette.moreAbove());
    // The last row can be brought into view and clicked.
    QAbstractButton* last = palette.row(ToolPalette::groups().back().tools.back());
    ASSERT_NE(last, nullptr);
    scroll->ensureWidgetVisible(last);
    QCoreApplication::processEvents();
    EXPECT_TRUE(scroll->viewport()->rect().contains(
        last->mapTo(scroll->viewport(), last->rect().center())));
    EXPECT_FALSE(palette.moreBelow());
    EXPECT_TRUE(palette.moreAbove());

    // Tall enough for every tool: no sign of more.
    palette.resize(palette.width(), 1400);
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->maximum(), 0);
    EXPECT_FALSE(palette.moreBelow());
    EXPECT_FALSE(palette.moreAbove());
}

TEST_F(Panels, PaletteGroupsHoldEveryToolButTranslationOnce)
{
    std::vector<AnnotTool> listed;
    for (const auto& group : ToolPalette::groups())
        listed.insert(listed.end(), group.tools.begin(), group.tools.end());
    std::sort(listed.begin(), listed.end());
    std::vector<AnnotTool> expected(allAnnotTools().begin(), allAnnotTools().end() - 1);
    EXPECT_EQ(listed, expected);
}

TEST_F(Panels, ChoosingLeavesCropAndEndsTypingKeepingTheText)
{
    const QRectF frame(10, 10, 50, 40);
    struct Case {
        AnnotTool from, to;
        bool frameKept;
    } cases[] = {
        {AnnotTool::crop, AnnotTool::crop, true},
        {AnnotTool::crop, AnnotTool::pen, false},
        {AnnotTool::rect, AnnotTool::crop, true},
    };
    ToolPalette palette(doc);
    for (const Case& c : cases) {
        doc.setTool(c.from);
        doc.setCropRect(frame);
        palette.choose(c.to);
        EXPECT_EQ(doc.tool(), c.to);
        EXPECT_EQ(doc.cropRect().has_value(), c.frameKept)
            << rawValue(c.from).toStdString() << " → " << rawValue(c.to).toStdString();
    }

    doc.setTool(AnnotTool::text);
    doc.placeText({20, 20});
    ASSERT_TRUE(doc.editingTextID());
    palette.choose(AnnotTool::arrow);
    EXPECT_FALSE(doc.editingTextID());
    ASSERT_EQ(doc.annots().size(), 1u); // the empty text stays until a commit
    EXPECT_TRUE(doc.annots()[0].text.isEmpty());
}

TEST_F(Panels, ChoosingAnyToolButSelectEndsTheSelection)
{
    ToolPalette palette(doc);
    palette.show();
    // A drawn arrow is selected; only the select tool keeps it so.
    const auto drawArrow = [this] {
        doc.setTool(AnnotTool::arrow);
        Annot draft;
        draft.tool = AnnotTool::arrow;
        draft.points = {QPointF(10, 10), QPointF(80, 60)};
        doc.setDraft(draft);
        doc.commitDraft();
        ASSERT_TRUE(doc.selectedID());
    };
    for (AnnotTool tool : {AnnotTool::crop, AnnotTool::rect, AnnotTool::arrow, AnnotTool::pen}) {
        drawArrow();
        QTest::mouseClick(palette.row(tool), Qt::LeftButton);
        EXPECT_FALSE(doc.selectedID()) << rawValue(tool).toStdString();
    }
    drawArrow();
    palette.choose(AnnotTool::select);
    EXPECT_TRUE(doc.selectedID());
}

TEST(ToolbarSymbolButtonTest, DisabledIgnoresClicksAndActiveWinsOverDisabled)
{
    SymbolButton icon(QStringLiteral("trash"), QStringLiteral("Delete"), SymbolButton::toolbar());
    EXPECT_EQ(icon.size(), QSize(30, 30));
    icon.show();
    int clicks = 0;
    QObject::connect(&icon, &QAbstractButton::clicked, [&] { ++clicks; });
    QTest::mouseClick(&icon, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(icon.symbolColor(), Theme::white(0.75));

    icon.setEnabled(false);
    QTest::mouseClick(&icon, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(icon.symbolColor(), Theme::white(0.25));

    icon.setActive(true);
    EXPECT_EQ(icon.symbolColor(), QColor(Qt::white));
    EXPECT_EQ(icon.fillColor(), Theme::accent());
}

TEST(CheckerboardTest, CellsStartDarkAtTheTopLeftAndAreCutAtTheEdges)
{
    QImage image(24, 12, QImage::Format_RGB32);
    image.fill(Qt::red);
    {
        QPainter painter(&image);
        Checkerboard::paint(painter, QRectF(0, 0, 20, 10));
    }
    const QRgb dark = Checkerboard::darkColor().rgb(), light = Checkerboard::lightColor().rgb();
    EXPECT_EQ(pixelAt(image, 1, 1), dark);
    EXPECT_EQ(pixelAt(image, 9, 1), light);
    EXPECT_EQ(pixelAt(image, 17, 1), dark); // third column, cut at x = 20
    EXPECT_EQ(pixelAt(image, 1, 9), light); // second row, cut at y = 10
    EXPECT_EQ(pixelAt(image, 9, 9), dark);
    EXPECT_EQ(pixelAt(image, 21, 1), qRgb(255, 0, 0));
    EXPECT_EQ(pixelAt(image, 1, 11), qRgb(255, 0, 0));
}

TEST_F(Panels, BackdropSettingsAreInertWhileTheSwitchIsOff)
{
    BackdropPanel panel(doc);
    panel.show();
    EXPECT_FALSE(panel.settingsGroup()->isEnabled());
    QTest::mouseClick(panel.swatches()[3], Qt::LeftButton);
    EXPECT_EQ(doc.backdrop(), Backdrop{});

    // Turning it on selects nothing new: what was set before is kept and shown.
    Backdrop before;
    before.preset = 5;
    before.padding = 0.2;
    before.shadow = false;
    before.aspect = 3;
    doc.setBackdrop(before);
    QTest::mouseClick(panel.enabledSwitch(), Qt::LeftButton);
    Backdrop after = before;
    after.enabled = true;
    EXPECT_EQ(doc.backdrop(), after);
    EXPECT_TRUE(panel.settingsGroup()->isEnabled());
    EXPECT_EQ(panel.aspectPicker()->currentIndex(), 3);
    EXPECT_FALSE(panel.shadowSwitch()->isChecked());
    EXPECT_EQ(panel.swatchBorder(5), 2.5);
    EXPECT_TRUE(doc.undoStack().empty());
}

TEST_F(Panels, BackdropControlsWriteTheDocumentWithoutUndoSteps)
{
    BackdropPanel panel(doc);
    panel.show();
    panel.pick(8);
    EXPECT_TRUE(doc.backdrop().enabled);
    EXPECT_EQ(doc.backdrop().preset, 8);
    panel.pick(8);
    EXPECT_EQ(panel.swatchBorder(8), 2.5);
    EXPECT_EQ(panel.swatchBorder(0), 0.5);

    QSlider* padding = panel.paddingSlider()->slider();
    padding->setValue(padding->maximum());
    EXPECT_EQ(doc.backdrop().padding, 0.25);
    padding->setValue(padding->minimum());
    EXPECT_EQ(doc.backdrop().padding, 0.02);
    QSlider* radius = panel.radiusSlider()->slider();
    radius->setValue(radius->maximum());
    EXPECT_EQ(doc.backdrop().radius, 0.08);
    radius->setValue(0);
    EXPECT_EQ(doc.backdrop().radius, 0.0);
    QTest::mouseClick(panel.shadowSwitch(), Qt::LeftButton);
    EXPECT_FALSE(doc.backdrop().shadow);
    panel.aspectPicker()->setCurrentIndex(4);
    EXPECT_EQ(doc.backdrop().aspect, 4);
    EXPECT_TRUE(doc.undoStack().empty());

    // A preset number no swatch has leaves every border thin.
    Backdrop odd = doc.backdrop();
    odd.preset = 12;
    doc.setBackdrop(odd);
    for (int i = 0; i < int(panel.swatches().size()); ++i)
        EXPECT_EQ(panel.swatchBorder(i), 0.5) << i;
}
