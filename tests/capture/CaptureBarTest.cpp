#include "capture/CaptureBar.h"

#include "CaptureViewsFixture.h"
#include "capture/BarTile.h"
#include "capture/CaptureBarPanel.h"
#include "capture/RecordingState.h"
#include "core/Shortcuts.h"
#include "support/fake/FakeMainQueue.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace
{

QStringList ids(const QList<CaptureItem>& items)
{
    QStringList out;
    for (const CaptureItem& item : items)
        out.append(item.id);
    return out;
}

QStringList keys(const QList<CaptureItem>& items)
{
    QStringList out;
    for (const CaptureItem& item : items)
        out.append(item.key);
    return out;
}

class CaptureBarTest : public CaptureViewsFixture
{
protected:
    CaptureBar bar{{actions(), shortcuts, recording, queue}};
};

TEST_F(CaptureBarTest, ListsHoldTheirTilesWithTheStoredHotKeys)
{
    const CaptureActions a = actions();
    EXPECT_EQ(ids(CaptureItems::captureItems(a, shortcuts)), (QStringList{"area", "full", "text"}));
    EXPECT_EQ(keys(CaptureItems::captureItems(a, shortcuts)),
        (QStringList{"Alt+Shift+1", "Alt+Shift+2", "Alt+Shift+4"}));
    EXPECT_EQ(ids(CaptureItems::recordItems(a, shortcuts, recording)),
        (QStringList{"recarea", "recfull"}));
    EXPECT_EQ(
        keys(CaptureItems::recordItems(a, shortcuts, recording)), (QStringList{"Alt+Shift+3", ""}));
    EXPECT_EQ(
        ids(CaptureItems::quickItems(a)), (QStringList{"q-bg", "q-tr", "q-redact", "q-steps"}));
    EXPECT_EQ(keys(CaptureItems::quickItems(a)), (QStringList{"", "", "", ""}));

    // A changed combo shows itself; one that does not parse leaves the line blank.
    shortcuts.save(ShortcutAction::captureFull, {'g', KeyModifier::control | KeyModifier::alt});
    settings.setValue(ShortcutActions::settingsKey(ShortcutAction::captureArea), "18");
    EXPECT_EQ(keys(CaptureItems::captureItems(a, shortcuts)),
        (QStringList{"", "Ctrl+Alt+G", "Alt+Shift+4"}));

    recording.setRecording(true);
    const auto whileRecording = CaptureItems::recordItems(a, shortcuts, recording);
    EXPECT_EQ(ids(whileRecording), QStringList{"stop"});
    EXPECT_EQ(keys(whileRecording), QStringList{"Alt+Shift+3"});
}

TEST_F(CaptureBarTest, EachTileStartsItsOwnFlow)
{
    const CaptureActions a = actions();
    QList<CaptureItem> all = CaptureItems::captureItems(a, shortcuts)
        + CaptureItems::recordItems(a, shortcuts, recording) + CaptureItems::quickItems(a);
    all.append(CaptureItems::openItem(a));
    recording.setRecording(true);
    all += CaptureItems::recordItems(a, shortcuts, recording);
    for (const CaptureItem& item : all)
        item.action();
    EXPECT_EQ(calls,
        (QStringList{"area 0", "full", "text", "record area", "record screen", "area 1", "area 2",
            "area 3", "area 5", "open", "stop"}));
}

TEST_F(CaptureBarTest, ShowsOneBarAtTheTopCentreInGroupsPerRecordingState)
{
    bar.show();
    CaptureBarPanel* first = bar.current();
    ASSERT_NE(first, nullptr);
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(first->geometry().top(), available.top() + CaptureBar::kTopOffset);
    EXPECT_LE(std::abs(first->geometry().center().x() - available.center().x()), 1);
    QStringList shown;
    for (BarTile* tile : first->tiles())
        shown.append(tile->item().id);
    EXPECT_EQ(shown,
        (QStringList{"area", "full", "text", "recarea", "recfull", "q-bg", "q-tr", "q-redact",
            "q-steps", "open"}));
    // All tiles stand level, blank key lines and the blank caption included.
    for (BarTile* tile : first->tiles())
        EXPECT_EQ(tile->mapTo(first, QPoint()).y(), first->tile("area")->mapTo(first, QPoint()).y())
            << tile->item().id.toStdString();

    // A second show replaces the first; the bar does not follow a later recording.
    QPointer<CaptureBarPanel> old(first);
    recording.setRecording(true);
    bar.show();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(old.isNull() || !old->isVisible());
    ASSERT_NE(bar.current(), nullptr);
    EXPECT_EQ(bar.current()->tile("recarea"), nullptr);
    ASSERT_NE(bar.current()->tile("stop"), nullptr);
    EXPECT_EQ(bar.current()->tile("stop")->item().title, QStringLiteral("Stop recording"));
}

TEST_F(CaptureBarTest, PressedTileClosesAtOnceAndRunsOnceAQuarterSecondLater)
{
    bar.show();
    CaptureBarPanel* panel = bar.current();
    ASSERT_NE(panel, nullptr);
    QTest::mouseClick(panel->tile("q-tr"), Qt::LeftButton);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(calls.isEmpty());
    queue.advance(CaptureBar::kActionDelayMs - 1);
    EXPECT_TRUE(calls.isEmpty());
    queue.advance(1);
    EXPECT_EQ(calls, QStringList{"area 2"});
    queue.advance(5000);
    EXPECT_EQ(calls, QStringList{"area 2"});
}

TEST_F(CaptureBarTest, EscAndTheCloseButtonCloseWithoutRunningAnything)
{
    bar.show();
    CaptureBarPanel* panel = bar.current();
    QTest::keyClick(panel, Qt::Key_A);
    EXPECT_TRUE(panel->isVisible());
    QTest::keyClick(panel, Qt::Key_Escape);
    EXPECT_FALSE(panel->isVisible());

    bar.show();
    QTest::mouseClick(bar.current()->closeButton(), Qt::LeftButton);
    EXPECT_EQ(bar.current(), nullptr);
    queue.advance(1000);
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(CaptureBarTest, HotKeyTogglesWhileTheMenuAlwaysOpensANewBar)
{
    bar.toggle();
    ASSERT_NE(bar.current(), nullptr);
    EXPECT_TRUE(bar.current()->isVisible());
    bar.toggle();
    EXPECT_EQ(bar.current(), nullptr);
    bar.show();
    CaptureBarPanel* first = bar.current();
    bar.show();
    EXPECT_NE(bar.current(), nullptr);
    EXPECT_NE(bar.current(), first);
}

} // namespace
