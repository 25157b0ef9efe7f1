#include "FloatingPanel.h"
#include "NotchFixture.h"
#include "NotchGeometry.h"
#include "NotchRootView.h"
#include "NotchShape.h"
#include "TestSupport.h"
#include "ToastContent.h"

#include <QElapsedTimer>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class NotchControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(f.dir.isValid());
        // Clips added to set a scene do not toast unless a test asks for it.
        f.settings.setShowCopyToast(false);
        notch = f.newController();
        screen = QGuiApplication::primaryScreen()->geometry();
        // The recorders' first news arrives from the event loop.
        QTest::qWait(10);
    }

    NotchModel& model() { return notch->model(); }
    QRect frame() const { return notch->panel()->geometry(); }
    // A window of w × h hanging from the top centre of the screen.
    QRect topCentre(int w, int h) const
    {
        return {screen.x() + (screen.width() - w) / 2, screen.y(), w, h};
    }
    // The silhouette as the window is cut to it: centred in a window w + 60 wide.
    static QRegion silhouette(NotchShape shape, qreal w, qreal h)
    {
        return QRegion(shape.path(QRectF(30, 0, w, h)).toFillPolygon().toPolygon(),
                       Qt::WindingFill);
    }

    NotchFixture f;
    std::unique_ptr<NotchController> notch;
    QRect screen;
};

} // namespace

TEST_F(NotchControllerTest, StartsAsABareNotchThatLetsClicksThrough)
{
    EXPECT_EQ(model().state(), NotchState::collapsed);
    // The offscreen screen has no top panel: the assumed notch is 150 × 24.
    EXPECT_EQ(model().notchSize(), QSizeF(150, 24));
    EXPECT_FALSE(model().hasNotch());
    EXPECT_EQ(frame(), topCentre(222, 54));
    EXPECT_TRUE(notch->panel()->isVisible());
    EXPECT_TRUE(notch->panel()->ignoresMouseEvents());
    EXPECT_TRUE(f.hints.clickable.isEmpty());
    // Without a compositor only the 162 × 24 silhouette paints.
    ASSERT_TRUE(f.hints.painted);
    EXPECT_EQ(*f.hints.painted, silhouette(NotchShape(6, 10), 162, 24));
}

TEST_F(NotchControllerTest, ExpandsAndShrinksAgainOnlyAfterTheCollapseSettles)
{
    const ClipItem a = NotchFixture::clip(ClipKind::text, "a");
    const ClipItem b = NotchFixture::clip(ClipKind::text, "b");
    f.clips.add(a);
    f.clips.add(b);

    notch->expand(NotchTab::notes, true, false);
    EXPECT_EQ(model().state(), NotchState::expanded);
    EXPECT_EQ(model().tab(), NotchTab::notes);
    EXPECT_EQ(frame(), topCentre(780, 348));
    EXPECT_FALSE(notch->panel()->ignoresMouseEvents());
    EXPECT_TRUE(notch->sticky());
    // Nothing was selected: the first clip shown is.
    EXPECT_EQ(model().selectedID(), b.id);
    EXPECT_EQ(model().focusSearch(), 0);

    model().setQuery("abc");
    notch->collapse();
    EXPECT_EQ(model().state(), NotchState::collapsed);
    EXPECT_EQ(model().query(), "");
    EXPECT_FALSE(notch->sticky());
    EXPECT_TRUE(notch->panel()->ignoresMouseEvents());
    QElapsedTimer clock;
    clock.start();
    QTest::qWait(300);
    EXPECT_EQ(frame(), topCentre(780, 348));
    ASSERT_TRUE(waitUntil([&] { return frame() == topCentre(222, 54); }, 2000));
    // Coarse timers may fire up to 5 % early.
    EXPECT_GE(clock.elapsed(), NotchController::kCollapseResizeMs * 95 / 100);

    // Collapsing a collapsed panel does nothing at all.
    model().setQuery("kept");
    notch->collapse();
    EXPECT_EQ(model().query(), "kept");
}

TEST_F(NotchControllerTest, ExpandingAgainCancelsThePendingResize)
{
    notch->expand(NotchTab::clipboard, true, false);
    notch->collapse();
    QTest::qWait(200);
    notch->expand(std::nullopt, false, false);
    QTest::qWait(500);
    EXPECT_EQ(model().state(), NotchState::expanded);
    EXPECT_EQ(model().tab(), NotchTab::clipboard);
    EXPECT_EQ(frame(), topCentre(780, 348));
    EXPECT_FALSE(notch->sticky());
}

TEST_F(NotchControllerTest, SelectionAndSearchFocusOnActivatingExpand)
{
    const ClipItem text = NotchFixture::clip(ClipKind::text, "words");
    const ClipItem pinned = NotchFixture::clip(ClipKind::link, "https://x.org", std::nullopt, true);
    f.clips.add(pinned);
    f.clips.add(text);
    // A selection that still exists is kept; a stale one moves to the first clip shown.
    model().setSelectedID(pinned.id);
    notch->expand(NotchTab::clipboard, true, true);
    EXPECT_EQ(model().selectedID(), pinned.id);
    EXPECT_EQ(model().focusSearch(), 1);
    notch->collapse();

    model().setSelectedID(QUuid::createUuid());
    notch->expand(NotchTab::pinned, true, true);
    EXPECT_EQ(model().selectedID(), pinned.id);
    EXPECT_EQ(model().focusSearch(), 2);
    // Other tabs have no search field to focus.
    notch->expand(NotchTab::notes, true, true);
    EXPECT_EQ(model().focusSearch(), 2);
}

TEST_F(NotchControllerTest, ToggleSwitchesTabsOrCollapses)
{
    notch->expand(NotchTab::notes, true, false);
    notch->toggle(NotchTab::clipboard);
    EXPECT_EQ(model().state(), NotchState::expanded);
    EXPECT_EQ(model().tab(), NotchTab::clipboard);
    notch->toggle(NotchTab::clipboard);
    EXPECT_EQ(model().state(), NotchState::collapsed);
    notch->toggle(NotchTab::pinned);
    EXPECT_EQ(model().state(), NotchState::expanded);
    EXPECT_EQ(model().tab(), NotchTab::pinned);
}

TEST_F(NotchControllerTest, ShowTranslateOpensTheTabAndSetsOnlyARealText)
{
    model().translateVM()->setTextOnly("earlier");
    notch->showTranslate("");
    EXPECT_EQ(model().state(), NotchState::expanded);
    EXPECT_EQ(model().tab(), NotchTab::translate);
    EXPECT_EQ(model().translateVM()->text(), "earlier");
    notch->collapse();
    notch->showTranslate("xin chào");
    EXPECT_EQ(model().tab(), NotchTab::translate);
    EXPECT_EQ(model().translateVM()->text(), "xin chào");
}

TEST_F(NotchControllerTest, MessagesToastWhileCollapsedAndFlashWhileExpanded)
{
    // Through the capture service's hook, as every subsystem sends them.
    f.capture.flash("one");
    EXPECT_EQ(model().state(), NotchState::toast);
    EXPECT_EQ(frame(), topCentre(520, 104));
    EXPECT_FALSE(notch->panel()->ignoresMouseEvents());
    ASSERT_TRUE(model().toastItem());
    EXPECT_EQ(model().toastItem()->sourceAppName, ToastContent::kMessageMarker);
    EXPECT_EQ(model().toastItem()->text, "one");
    EXPECT_FALSE(f.clips.items().contains(*model().toastItem()));

    // A second message 1 s later replaces the first and lives 3.2 s from its arrival.
    QTest::qWait(1000);
    QElapsedTimer clock;
    clock.start();
    f.capture.flash("two");
    EXPECT_EQ(model().toastItem()->text, "two");
    ASSERT_TRUE(waitUntil([&] { return clock.elapsed() >= 2800; }, 4000));
    EXPECT_EQ(model().state(), NotchState::toast);
    ASSERT_TRUE(waitUntil([&] { return model().state() == NotchState::collapsed; }, 1000));
    EXPECT_LE(clock.elapsed(), NotchController::kMessageToastMs + 600);

    notch->expand(NotchTab::clipboard, true, false);
    const auto lastToast = model().toastItem();
    f.capture.flash("while open");
    EXPECT_EQ(model().state(), NotchState::expanded);
    EXPECT_EQ(model().flash(), "while open");
    EXPECT_EQ(model().toastItem(), lastToast);
}

TEST_F(NotchControllerTest, NewClipsToastOnlyWhenAllowed)
{
    struct Case {
        const char* what;
        bool setting;
        bool expanded;
        std::optional<QString> app;
        bool toasts;
    };
    const Case cases[] = {
        {"copied elsewhere", true, false, QStringLiteral("Firefox"), true},
        {"no source", true, false, std::nullopt, true},
        {"setting off", false, false, QStringLiteral("Firefox"), false},
        {"panel open", true, true, QStringLiteral("Firefox"), false},
        {"our own capture", true, false, QStringLiteral("Velmoratix"), false},
    };
    for (const Case& c : cases) {
        f.settings.setShowCopyToast(c.setting);
        if (c.expanded)
            notch->expand(NotchTab::clipboard, true, false);
        const ClipItem clip = NotchFixture::clip(ClipKind::text, c.what, c.app);
        f.clips.add(clip);
        // The store's news arrives from the event loop.
        QTest::qWait(20);
        EXPECT_EQ(model().state() == NotchState::toast, c.toasts) << c.what;
        if (c.toasts) {
            EXPECT_EQ(model().toastItem()->id, clip.id) << c.what;
            EXPECT_EQ(model().toastItem()->text, c.what);
        }
        notch->collapse();
    }
}

TEST_F(NotchControllerTest, AClipToastStaysWhileHoveredAndLeavesAfterTheMouse)
{
    f.settings.setShowCopyToast(true);
    f.clips.add(NotchFixture::clip(ClipKind::text, "first", QStringLiteral("Kate")));
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(waitUntil([&] { return model().state() == NotchState::toast; }, 500));
    ASSERT_TRUE(waitUntil([&] { return model().state() == NotchState::collapsed; }, 3500));
    EXPECT_GE(clock.elapsed(), NotchController::kClipToastMs * 95 / 100);
    EXPECT_LE(clock.elapsed(), NotchController::kClipToastMs + 600);

    // The mouse within 6 points of the toast keeps it past its lifetime.
    f.mouse = NotchGeometry::toastKeepAliveZone(model().notchSize(), screen).bottomLeft().toPoint()
        + QPoint(1, -1);
    f.clips.add(NotchFixture::clip(ClipKind::text, "second", QStringLiteral("Kate")));
    ASSERT_TRUE(waitUntil([&] { return model().state() == NotchState::toast; }, 500));
    QTest::qWait(NotchController::kClipToastMs + 500);
    EXPECT_EQ(model().state(), NotchState::toast);
    EXPECT_FALSE(notch->toastCollapsePending());

    f.mouse = {screen.center().x(), screen.bottom()};
    clock.restart();
    ASSERT_TRUE(waitUntil([&] { return model().state() == NotchState::collapsed; }, 2500));
    EXPECT_GE(clock.elapsed(), NotchController::kToastLeaveMs * 95 / 100);
    EXPECT_LE(clock.elapsed(), NotchController::kToastLeaveMs + 600);
}

TEST_F(NotchControllerTest, AnExpandedToastIsNotCollapsedByItsTimer)
{
    notch->showToast("look");
    model().expand(std::nullopt);
    EXPECT_EQ(model().state(), NotchState::expanded);
    EXPECT_FALSE(notch->toastCollapsePending());
    // The model's expand action activates: sticky, and the panel is key.
    EXPECT_TRUE(notch->sticky());
    QTest::qWait(NotchController::kMessageToastMs + 200);
    EXPECT_EQ(model().state(), NotchState::expanded);
}

TEST_F(NotchControllerTest, PillsWidenTheCollapsedNotchAndTakeClicks)
{
    f.screenRecorder.setRecording(true);
    ASSERT_TRUE(waitUntil([&] { return model().recording(); }, 500));
    EXPECT_TRUE(model().recordStart());
    EXPECT_EQ(frame(), topCentre(412, 54));
    EXPECT_FALSE(notch->panel()->ignoresMouseEvents());
    // Only the silhouette with its pill takes clicks, not the shadow margin.
    EXPECT_EQ(f.hints.clickable, silhouette(NotchShape(6, 10), 352, 24));

    // Stopping the recording while a meeting runs keeps the pill's room.
    f.meetingRecorder.setPhase(MeetingRecorder::Phase::starting);
    ASSERT_TRUE(waitUntil([&] { return model().meeting(); }, 500));
    f.meetingRecorder.setPhase(MeetingRecorder::Phase::recording);
    f.screenRecorder.setRecording(false);
    ASSERT_TRUE(waitUntil([&] { return !model().recording(); }, 500));
    EXPECT_FALSE(model().recordStart());
    EXPECT_TRUE(model().meeting());
    EXPECT_EQ(frame(), topCentre(412, 54));
    EXPECT_FALSE(notch->panel()->ignoresMouseEvents());

    f.meetingRecorder.setPhase(MeetingRecorder::Phase::idle);
    ASSERT_TRUE(waitUntil([&] { return !model().meeting(); }, 500));
    EXPECT_EQ(frame(), topCentre(222, 54));
    EXPECT_TRUE(notch->panel()->ignoresMouseEvents());
}

TEST_F(NotchControllerTest, ARecordingStartedWhileOpenShowsOnCollapse)
{
    notch->expand(NotchTab::clipboard, true, false);
    f.screenRecorder.setRecording(true);
    ASSERT_TRUE(waitUntil([&] { return model().recording(); }, 500));
    EXPECT_EQ(frame(), topCentre(780, 348));
    notch->collapse();
    EXPECT_FALSE(notch->panel()->ignoresMouseEvents());
    ASSERT_TRUE(waitUntil([&] { return frame() == topCentre(412, 54); }, 1000));
}
