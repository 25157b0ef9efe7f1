// The cards that edit the selected segment, kind by kind, inside the effects page.
#include "videoeditor/sidepanel/SegmentEditor.h"

#include "SidePanelFixture.h"
#include "core/TextLookup.h"
#include "ui/Slider.h"
#include "ui/TextButton.h"
#include "videoeditor/ValueRow.h"
#include "videoeditor/sidepanel/ItemPanel.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSlider>

namespace
{

class SegmentEditors : public SidePanelTest
{
protected:
    SegmentEditors() { place(panel); }

    SegmentEditor* editor() const { return panel.editor(); }

    ItemPanel panel{*doc};
};

} // namespace

TEST_F(SegmentEditors, ZoomLevelPresetsResetSliderAndCentre)
{
    select(SegmentKind::zoom, 1, 4);
    doc->setZoomScale(2.25);
    ASSERT_EQ(editor()->kind(), SegmentKind::zoom);
    EXPECT_EQ(chosen(editor()->choices()), std::vector<int>{2}); // 2.5×

    QTest::mouseClick(editor()->valueRow()->resetButton(), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(stored().scale, 2.0);
    EXPECT_EQ(editor()->valueRow()->value(), QStringLiteral("2.0×"));

    // The slider's ends are the zoom's limits, whatever the keyboard asks.
    QSlider* slider = editor()->scaleSlider()->slider();
    slider->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_DOUBLE_EQ(stored().scale, 1.2);
    slider->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_DOUBLE_EQ(stored().scale, 4.0);
    EXPECT_EQ(editor()->valueRow()->value(), QStringLiteral("4.0×"));

    pick(editor()->choices(), 0);
    EXPECT_DOUBLE_EQ(stored().scale, 1.5);
    EXPECT_DOUBLE_EQ(editor()->scaleSlider()->value(), 1.5);

    doc->setZoomCenter(QPointF(0.3, 0.7));
    click(editor()->centerButton());
    EXPECT_EQ(stored().center, QPointF(0.5, 0.5));
}

TEST_F(SegmentEditors, SpeedChipsAndTheLengthInTheResult)
{
    select(SegmentKind::speed, 3, 9);
    doc->setRate(3); // not on the list: no chip is chosen
    EXPECT_TRUE(chosen(editor()->choices()).empty());
    // Laid out at the column's width, the seven rates take two rows of four.
    QCoreApplication::processEvents();
    EXPECT_EQ(editor()->choices()->columnCount(), 4);
    EXPECT_EQ(editor()->choices()->rowCount(), 2);

    pick(editor()->choices(), 0);
    EXPECT_DOUBLE_EQ(stored().rate, 0.25);
    EXPECT_EQ(editor()->valueRow()->value(), "24.0s");

    pick(editor()->choices(), 4);
    doc->setGlobalRate(1.5);
    EXPECT_DOUBLE_EQ(stored().rate, 2);
    EXPECT_EQ(editor()->valueRow()->value(), "2.0s");
}

TEST_F(SegmentEditors, CutShowsWhatIsRemovedAndBlurStoresItsStyle)
{
    select(SegmentKind::cut, 2, 3.5);
    ASSERT_EQ(editor()->kind(), SegmentKind::cut);
    EXPECT_EQ(editor()->valueRow()->value(), "1.5s");
    EXPECT_EQ(editor()->choices(), nullptr);

    // Another kind selected: that kind's cards replace these.
    select(SegmentKind::blur, 5, 8);
    ASSERT_EQ(editor()->kind(), SegmentKind::blur);
    pick(editor()->choices(), 2);
    EXPECT_EQ(stored().blurStyle, 2);
    EXPECT_EQ(chosen(editor()->choices()), std::vector<int>{2});
}

TEST_F(SegmentEditors, TitleTextStylePlaceAndSize)
{
    select(SegmentKind::title, 1, 4);
    QPlainTextEdit* field = editor()->textField();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->toPlainText(), stored().text);

    field->clear();
    EXPECT_EQ(stored().text, QString());
    EXPECT_EQ(field->placeholderText(), L("Nội dung chữ"));
    QTest::keyClicks(field, "Hi");
    EXPECT_EQ(stored().text, "Hi");
    // Typing goes on where it was: following the document keeps the cursor.
    QTest::keyClicks(field, "!");
    EXPECT_EQ(stored().text, "Hi!");

    // One line high at first, at most three, then it scrolls; a scroll bar shows only then.
    const int oneLine = field->height();
    QCoreApplication::processEvents();
    EXPECT_FALSE(field->verticalScrollBar()->isVisible());
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_GT(field->height(), oneLine);
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_FALSE(field->verticalScrollBar()->isVisible());
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(field, Qt::Key_Return);
    const int threeLines = field->height();
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(field->height(), threeLines);
    EXPECT_TRUE(QTest::qWaitFor([field] { return field->verticalScrollBar()->isVisible(); }, 5000));
    EXPECT_EQ(stored().text, "Hi!\n\n\n\n\n\n");

    EXPECT_EQ(editor()->choices()->columnCount(), 2);
    pick(editor()->choices(), 3);
    EXPECT_EQ(stored().titleStyle, 3);
    pick(editor()->positions(), 0);
    EXPECT_EQ(stored().titlePos, 0);

    Slider* size = editor()->sizeSlider();
    doc->setTitleSize(2.0);
    EXPECT_EQ(size->valueText(), "200%");
    doc->setTitleSize(0.6);
    EXPECT_EQ(size->valueText(), "60%");
    size->slider()->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_DOUBLE_EQ(stored().titleSize, 2.0);
}
