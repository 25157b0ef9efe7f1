#include "ui/FloatingPanel.h"

#include "support/TestSupport.h"
#include "support/fake/FakePanelWindowHints.h"
#include "ui/VisualEffect.h"

#include <QCoreApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

namespace
{

QPainterPath ellipse()
{
    QPainterPath path;
    path.addEllipse(QRectF(10, 0, 80, 40));
    return path;
}

} // namespace

TEST(FloatingPanel, IsAnUnmanagedTransparentWindowAboveOthers)
{
    FakePanelWindowHints hints;
    FloatingPanel panel(QRect(100, 0, 300, 200), FloatingPanel::kStatusLevel, hints);
    EXPECT_EQ(panel.geometry(), QRect(100, 0, 300, 200));
    EXPECT_FALSE(panel.isVisible());
    const Qt::WindowFlags flags = panel.windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::Tool));
    EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(flags.testFlag(Qt::BypassWindowManagerHint));
    EXPECT_TRUE(panel.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_TRUE(panel.testAttribute(Qt::WA_ShowWithoutActivating));
}

TEST(FloatingPanel, TakesTheKeyboardOnlyForAControlThatTypes)
{
    FakePanelWindowHints hints;
    FloatingPanel panel(QRect(0, 0, 300, 100), FloatingPanel::kStatusLevel, hints);
    auto* content = new QWidget;
    auto* button = new QPushButton("Pin", content);
    button->setFocusPolicy(Qt::NoFocus);
    button->setGeometry(10, 10, 80, 30);
    auto* field = new QLineEdit(content);
    field->setGeometry(100, 10, 150, 30);
    panel.setContentView(content);
    panel.showWithoutActivating();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    // Another window has the keyboard, as another program would.
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return other.isActiveWindow(); }, 1000));
    EXPECT_FALSE(panel.isActiveWindow());

    QSignalSpy becameKey(&panel, &FloatingPanel::activated);
    QSignalSpy pressed(button, &QPushButton::clicked);
    QTest::mouseClick(panel.windowHandle(), Qt::LeftButton, {}, QPoint(50, 25));
    EXPECT_EQ(pressed.count(), 1);
    // An activation asked for would be handled with the window system's next events.
    QCoreApplication::processEvents();
    EXPECT_FALSE(panel.isActiveWindow());
    EXPECT_EQ(becameKey.count(), 0);

    QTest::mouseClick(panel.windowHandle(), Qt::LeftButton, {}, QPoint(150, 25));
    ASSERT_TRUE(waitUntil([&] { return panel.isActiveWindow(); }, 1000));
    EXPECT_EQ(becameKey.count(), 1);
    EXPECT_TRUE(field->hasFocus());
}

TEST(FloatingPanel, CutsItsWindowToTheShapeWithoutACompositor)
{
    FakePanelWindowHints hints;
    FloatingPanel panel(QRect(0, 0, 100, 60), FloatingPanel::kStatusLevel, hints);
    const QRegion ellipseRegion(ellipse().toFillPolygon().toPolygon(), Qt::WindingFill);

    // No shape: the whole window paints and takes clicks.
    EXPECT_FALSE(panel.paintedRegion(false));
    EXPECT_EQ(panel.clickableRegion(), QRegion(0, 0, 100, 60));

    panel.setShape(ellipse());
    EXPECT_EQ(hints.painted, ellipseRegion);
    EXPECT_EQ(hints.clickable, ellipseRegion);
    EXPECT_TRUE(hints.painted->contains(QPoint(50, 20)));
    EXPECT_FALSE(hints.painted->contains(QPoint(12, 2)));
    EXPECT_FALSE(hints.painted->contains(QPoint(50, 50)));

    // A compositor blends the margin: the window stays whole, the clicks still follow
    // the shape.
    hints.compositor = true;
    panel.setShape(ellipse());
    EXPECT_FALSE(hints.painted);
    EXPECT_EQ(hints.clickable, ellipseRegion);

    panel.setIgnoresMouseEvents(true);
    EXPECT_TRUE(hints.clickable.isEmpty());
    panel.setIgnoresMouseEvents(false);
    EXPECT_EQ(hints.clickable, ellipseRegion);
}

TEST(FloatingPanel, ContentViewFillsThePanel)
{
    FakePanelWindowHints hints;
    FloatingPanel panel(QRect(0, 0, 100, 60), FloatingPanel::kPopUpMenuLevel, hints);
    auto* view = new QWidget;
    panel.setContentView(view);
    EXPECT_EQ(view->parentWidget(), &panel);
    EXPECT_EQ(view->geometry(), QRect(0, 0, 100, 60));
    panel.showWithoutActivating();
    panel.resize(200, 90);
    EXPECT_EQ(view->geometry(), QRect(0, 0, 200, 90));
    EXPECT_EQ(panel.level(), 101);
}

TEST(VisualEffect, IsTranslucentOnlyWhereSomethingBlendsIt)
{
    FakePanelWindowHints hints;
    VisualEffect behind(
        VisualEffect::Material::popover, VisualEffect::Blending::behindWindow, hints);
    // Without a compositor the desktop cannot show through: the fill is opaque.
    EXPECT_EQ(behind.fillColor().alpha(), 255);
    hints.compositor = true;
    EXPECT_LT(behind.fillColor().alpha(), 255);
    // Within the window the program's own content is below, blended without help.
    hints.compositor = false;
    VisualEffect within(
        VisualEffect::Material::popover, VisualEffect::Blending::withinWindow, hints);
    EXPECT_LT(within.fillColor().alpha(), 255);

    // The heads-up material is dark whatever the desktop's colours.
    within.setMaterial(VisualEffect::Material::hudWindow);
    EXPECT_LT(within.fillColor().lightness(), 60);
}

TEST(FloatingPanel, StepsUnderTheWindowsItOpensAndOnlyThose)
{
    FakePanelWindowHints hints;
    FloatingPanel panel(QRect(0, 0, 300, 100), FloatingPanel::kStatusLevel, hints);
    panel.showWithoutActivating();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));

    // Another window of the program leaves the panel where it is.
    QDialog other;
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    EXPECT_TRUE(hints.under.isEmpty());

    QDialog dialog(&panel);
    dialog.resize(200, 80);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(hints.under.value(panel.windowHandle()), dialog.windowHandle());
}
