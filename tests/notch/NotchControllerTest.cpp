#include "core/KeyGlyphs.h"
#include "core/TextLookup.h"
#include "notch/ClipContextMenu.h"
#include "notch/ClipStrip.h"
#include "notch/ClipboardTab.h"
#include "notch/ExpandedContent.h"
#include "notch/FrontPaste.h"
#include "notch/NotchFixture.h"
#include "notch/NotchGeometry.h"
#include "notch/NotchRootView.h"
#include "notch/NotchShape.h"
#include "notch/ToastContent.h"
#include "platform/KeySymbols.h"
#include "support/DialogProbe.h"
#include "support/TestSupport.h"
#include "ui/FloatingPanel.h"

#include <QClipboard>
#include <QKeyEvent>
#include <QMenu>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

namespace
{

class NotchControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(f.dir.isValid());
        // Clips added to set a scene do not toast unless a test asks for it.
        f.settings.setShowCopyToast(false);
        notch = f.newController();
        screen = QGuiApplication::primaryScreen()->geometry();
        // The recorders' first news arrives from the event loop.
        QCoreApplication::processEvents();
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
        return QRegion(
            shape.path(QRectF(30, 0, w, h)).toFillPolygon().toPolygon(), Qt::WindingFill);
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
    f.queue.advance(NotchController::kCollapseResizeMs - 1);
    EXPECT_EQ(frame(), topCentre(780, 348));
    f.queue.advance(1);
    EXPECT_EQ(frame(), topCentre(222, 54));

    // Collapsing a collapsed panel does nothing at all.
    model().setQuery("kept");
    notch->collapse();
    EXPECT_EQ(model().query(), "kept");
}

TEST_F(NotchControllerTest, ExpandingAgainCancelsThePendingResize)
{
    notch->expand(NotchTab::clipboard, true, false);
    notch->collapse();
    f.queue.advance(200);
    notch->expand(std::nullopt, false, false);
    f.queue.advance(500);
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
    // Through the program-wide notifier, as every subsystem sends them.
    f.notifier.flash("one");
    EXPECT_EQ(model().state(), NotchState::toast);
    EXPECT_EQ(frame(), topCentre(520, 104));
    EXPECT_FALSE(notch->panel()->ignoresMouseEvents());
    ASSERT_TRUE(model().toastItem());
    EXPECT_EQ(model().toastItem()->sourceAppName, ToastContent::kMessageMarker);
    EXPECT_EQ(model().toastItem()->text, "one");
    EXPECT_FALSE(f.clips.items().contains(*model().toastItem()));

    // A second message 1 s later replaces the first and lives 3.2 s from its arrival.
    f.queue.advance(1000);
    f.notifier.flash("two");
    EXPECT_EQ(model().toastItem()->text, "two");
    f.queue.advance(NotchController::kMessageToastMs - 1);
    EXPECT_EQ(model().state(), NotchState::toast);
    f.queue.advance(1);
    EXPECT_EQ(model().state(), NotchState::collapsed);

    notch->expand(NotchTab::clipboard, true, false);
    const auto lastToast = model().toastItem();
    f.notifier.flash("while open");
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
        QCoreApplication::processEvents();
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
    QCoreApplication::processEvents();
    ASSERT_EQ(model().state(), NotchState::toast);
    f.queue.advance(NotchController::kClipToastMs - 1);
    EXPECT_EQ(model().state(), NotchState::toast);
    f.queue.advance(1);
    EXPECT_EQ(model().state(), NotchState::collapsed);

    // The mouse within 6 points of the toast keeps it past its lifetime.
    f.input.pointer
        = NotchGeometry::toastKeepAliveZone(model().notchSize(), screen).bottomLeft().toPoint()
        + QPoint(1, -1);
    f.clips.add(NotchFixture::clip(ClipKind::text, "second", QStringLiteral("Kate")));
    QCoreApplication::processEvents();
    ASSERT_EQ(model().state(), NotchState::toast);
    f.queue.advance(NotchController::kClipToastMs + 500);
    EXPECT_EQ(model().state(), NotchState::toast);
    EXPECT_FALSE(notch->toastCollapsePending());

    // Once the mouse has left, the next hover beat gives the toast its last 1.2 s.
    f.input.pointer = {screen.center().x(), screen.bottom()};
    f.queue.advance(NotchController::kToastLeaveMs - 1);
    EXPECT_EQ(model().state(), NotchState::toast);
    EXPECT_TRUE(notch->toastCollapsePending());
    f.queue.advance(NotchController::kHoverIntervalMs + 1);
    EXPECT_EQ(model().state(), NotchState::collapsed);
}

TEST_F(NotchControllerTest, AnExpandedToastIsNotCollapsedByItsTimer)
{
    notch->showToast("look");
    model().expand(std::nullopt);
    EXPECT_EQ(model().state(), NotchState::expanded);
    EXPECT_FALSE(notch->toastCollapsePending());
    // The model's expand action activates: sticky, and the panel is key.
    EXPECT_TRUE(notch->sticky());
    f.queue.advance(NotchController::kMessageToastMs + 200);
    EXPECT_EQ(model().state(), NotchState::expanded);
}

TEST_F(NotchControllerTest, PillsWidenTheCollapsedNotchAndTakeClicks)
{
    f.recordingStatus.setRecording(true);
    ASSERT_TRUE(waitUntil([&] { return model().recording(); }, 500));
    EXPECT_TRUE(model().recordStart());
    EXPECT_EQ(frame(), topCentre(412, 54));
    EXPECT_FALSE(notch->panel()->ignoresMouseEvents());
    // Only the silhouette with its pill takes clicks, not the shadow margin.
    EXPECT_EQ(f.hints.clickable, silhouette(NotchShape(6, 10), 352, 24));

    // Stopping the recording while a meeting runs keeps the pill's room.
    f.meetingStatus.setPhase(MeetingStatus::Phase::starting);
    ASSERT_TRUE(waitUntil([&] { return model().meeting(); }, 500));
    f.meetingStatus.setPhase(MeetingStatus::Phase::recording);
    f.recordingStatus.setRecording(false);
    ASSERT_TRUE(waitUntil([&] { return !model().recording(); }, 500));
    EXPECT_FALSE(model().recordStart());
    EXPECT_TRUE(model().meeting());
    EXPECT_EQ(frame(), topCentre(412, 54));
    EXPECT_FALSE(notch->panel()->ignoresMouseEvents());

    f.meetingStatus.setPhase(MeetingStatus::Phase::idle);
    ASSERT_TRUE(waitUntil([&] { return !model().meeting(); }, 500));
    EXPECT_EQ(frame(), topCentre(222, 54));
    EXPECT_TRUE(notch->panel()->ignoresMouseEvents());
}

TEST_F(NotchControllerTest, ARecordingStartedWhileOpenShowsOnCollapse)
{
    notch->expand(NotchTab::clipboard, true, false);
    f.recordingStatus.setRecording(true);
    ASSERT_TRUE(waitUntil([&] { return model().recording(); }, 500));
    EXPECT_EQ(frame(), topCentre(780, 348));
    notch->collapse();
    EXPECT_FALSE(notch->panel()->ignoresMouseEvents());
    f.queue.advance(NotchController::kCollapseResizeMs);
    EXPECT_EQ(frame(), topCentre(412, 54));
}

namespace
{

// The pixel rows and columns the hover tick reads the mouse at.
QPoint topCentreOf(const QRect& screen, int y)
{
    return {screen.center().x(), screen.top() + y};
}

} // namespace

TEST_F(NotchControllerTest, HoveringTheNotchOpensItWithoutTheKeyboard)
{
    const QRect hot
        = NotchGeometry::hotZone(screen, QGuiApplication::primaryScreen()->availableGeometry())
              .toAlignedRect();
    struct Case {
        const char* what;
        bool setting;
        QPoint mouse;
        bool leftDown;
        bool otherDown;
        bool opens;
    };
    const Case cases[] = {
        {"pushed against the top edge", true, topCentreOf(screen, 0), false, false, true},
        {"on the notch's last row", true, topCentreOf(screen, hot.bottom()), false, false, true},
        {"just below the notch", true, topCentreOf(screen, hot.bottom() + 1), false, false, false},
        {"beside the notch", true, {hot.right() + 1, screen.top()}, false, false, false},
        {"dragging into the notch", true, topCentreOf(screen, 0), true, false, false},
        {"dragging with another button", true, topCentreOf(screen, 0), false, true, false},
        {"setting off", false, topCentreOf(screen, 0), false, false, false},
    };
    for (const Case& c : cases) {
        f.settings.setHoverToOpenNotch(c.setting);
        f.input.pointer = c.mouse;
        f.input.leftDown = c.leftDown;
        f.input.otherDown = c.otherDown;
        notch->hoverTick();
        EXPECT_EQ(model().state() == NotchState::expanded, c.opens) << c.what;
        if (c.opens) {
            EXPECT_FALSE(notch->sticky()) << c.what;
        }
        notch->collapse();
    }
    // Releasing the button over the notch opens it on the next beat.
    f.settings.setHoverToOpenNotch(true);
    f.input.pointer = topCentreOf(screen, 0);
    f.input.leftDown = true;
    notch->hoverTick();
    f.input.leftDown = false;
    notch->hoverTick();
    EXPECT_EQ(model().state(), NotchState::expanded);
}

TEST_F(NotchControllerTest, TheHoverBeatRunsOnlyWhileThereIsSomethingToWatch)
{
    f.settings.setHoverToOpenNotch(true);
    const QPoint far = topCentreOf(screen, 500);
    // At rest, collapsed: no beat, only the pointer's motion is listened for.
    EXPECT_FALSE(notch->hoverBeatRunning());
    EXPECT_TRUE(f.input.watchesMotion);
    EXPECT_EQ(f.queue.pending(), 0);

    // Motion far from the notch wakes one beat, which finds nothing and stops.
    f.input.moveTo(far);
    EXPECT_TRUE(notch->hoverBeatRunning());
    EXPECT_FALSE(f.input.watchesMotion);
    f.queue.advance(NotchController::kHoverIntervalMs);
    EXPECT_FALSE(notch->hoverBeatRunning());
    EXPECT_TRUE(f.input.watchesMotion);
    EXPECT_EQ(f.queue.pending(), 0);

    // A drag held on the notch keeps the beat going, so the release there opens it.
    f.input.otherDown = true;
    f.input.moveTo(topCentreOf(screen, 0));
    f.queue.advance(10 * NotchController::kHoverIntervalMs);
    EXPECT_EQ(model().state(), NotchState::collapsed);
    EXPECT_TRUE(notch->hoverBeatRunning());
    f.input.otherDown = false;
    f.queue.advance(NotchController::kHoverIntervalMs);
    EXPECT_EQ(model().state(), NotchState::expanded);

    // Open, the beat runs whatever the pointer does; once closed and away it stops.
    f.input.pointer = far;
    f.queue.advance(NotchController::kOpenGraceMs + NotchController::kLeaveCollapseMs + 200);
    EXPECT_EQ(model().state(), NotchState::collapsed);
    EXPECT_FALSE(notch->hoverBeatRunning());

    // A hot key opens the panel with the pointer still: the beat starts with it.
    notch->expand(NotchTab::clipboard, true, true);
    EXPECT_TRUE(notch->hoverBeatRunning());
    notch->collapse();
    f.queue.advance(NotchController::kHoverIntervalMs + NotchController::kCollapseResizeMs);
    EXPECT_FALSE(notch->hoverBeatRunning());

    // With hover-to-open off a collapsed notch does not even listen for motion.
    f.settings.setHoverToOpenNotch(false);
    EXPECT_FALSE(f.input.watchesMotion);
    f.input.moveTo(topCentreOf(screen, 0));
    EXPECT_FALSE(notch->hoverBeatRunning());
}

TEST_F(NotchControllerTest, AHoverOpenedPanelClosesOnceTheMouseHasBeenAwayLongEnough)
{
    f.settings.setHoverToOpenNotch(true);
    // The test beats by hand: the clock is set, never advanced through the queue.
    f.queue.time = 1000;
    f.input.pointer = topCentreOf(screen, 0);
    notch->hoverTick();
    ASSERT_EQ(model().state(), NotchState::expanded);

    const QPoint away = topCentreOf(screen, 400);
    const QPoint inZone
        = NotchGeometry::expandedZone(screen).bottomLeft().toPoint() + QPoint(2, -2);
    struct Step {
        qint64 at;
        QPoint mouse;
        bool open;
    };
    const Step steps[] = {
        // Within 0.3 s of opening, being away does not count yet.
        {1250, away, true},
        {1300, away, true},
        // Away counts from here: 0.35 s more and it closes.
        {1350, away, true},
        {1650, away, true},
        // Coming back within the 14-point margin starts over.
        {1690, inZone, true},
        {1750, away, true},
        {2100, away, true},
        {2101, away, false},
    };
    for (const Step& s : steps) {
        f.queue.time = s.at;
        f.input.pointer = s.mouse;
        notch->hoverTick();
        EXPECT_EQ(model().state() == NotchState::expanded, s.open) << s.at;
    }

    // A sticky panel stays however long the mouse is away.
    notch->expand(NotchTab::clipboard, true, false);
    f.queue.time += 10000;
    notch->hoverTick();
    f.queue.time += 10000;
    notch->hoverTick();
    EXPECT_EQ(model().state(), NotchState::expanded);
}

TEST_F(NotchControllerTest, AClickElsewhereClosesEvenAStickyPanel)
{
    notch->expand(NotchTab::clipboard, true, false);
    const QRectF content = NotchGeometry::expandedContentRect(screen);
    struct Click {
        const char* what;
        QPoint at;
        int button;
        bool closes;
    };
    const Click clicks[] = {
        {"inside the panel", content.center().toPoint(), 1, false},
        {"middle button", {screen.left() + 5, screen.bottom() - 5}, 2, false},
        {"right button elsewhere", {screen.left() + 5, screen.bottom() - 5}, 3, true},
        {"left button in the shadow margin", content.bottomLeft().toPoint() + QPoint(-5, 5), 1,
            true},
    };
    for (const Click& c : clicks) {
        notch->expand(NotchTab::clipboard, true, false);
        // The pointer has moved on since the click: where it is now must not count.
        f.input.pointer = c.closes ? content.center().toPoint()
                                   : QPoint(screen.left() + 5, screen.bottom() - 5);
        GlobalInputEvent e;
        e.type = GlobalInputEvent::Type::buttonDown;
        e.button = c.button;
        e.position = c.at;
        f.input.send(e);
        EXPECT_EQ(model().state() == NotchState::collapsed, c.closes) << c.what;
    }
    EXPECT_GE(f.input.starts, 1);
}

namespace
{

// The texts of clips, in list order.
QString texts(const QList<ClipItem>& clips)
{
    QStringList list;
    for (const ClipItem& clip : clips)
        list.append(clip.text.value_or(QString()));
    return list.join(u' ');
}

QString pinnedTexts(const QList<ClipItem>& clips)
{
    QList<ClipItem> pinned;
    for (const ClipItem& clip : clips) {
        if (clip.pinned)
            pinned.append(clip);
    }
    return texts(pinned);
}

} // namespace

TEST_F(NotchControllerTest, KeysOfTheOpenClipboardTabs)
{
    using K = Qt::Key;
    constexpr auto ctrl = Qt::ControlModifier;
    struct Case {
        const char* what;
        NotchTab tab;
        QString query;
        QString selected;
        int key;
        Qt::KeyboardModifiers modifiers;
        bool swallowed;
        // Afterwards: the selection, the history, its pinned clips, the clip pasted,
        // whether the panel is open, its tab, and the text handed to translation.
        QString selectedAfter;
        QString history;
        QString pinned;
        QString pasted;
        bool open;
        NotchTab tabAfter;
        QString translating;
    };
    const QString all = "delta charlie bravo alpha";
    const NotchTab clip = NotchTab::clipboard;
    const Case cases[] = {
        {"right", clip, "", "delta", K::Key_Right, {}, true, "charlie", all, "bravo", "", true,
            clip, ""},
        {"down", clip, "", "charlie", K::Key_Down, {}, true, "bravo", all, "bravo", "", true, clip,
            ""},
        {"left at the first", clip, "", "delta", K::Key_Left, {}, true, "delta", all, "bravo", "",
            true, clip, ""},
        {"up", clip, "", "bravo", K::Key_Up, {}, true, "charlie", all, "bravo", "", true, clip, ""},
        {"right at the last", clip, "", "alpha", K::Key_Right, {}, true, "alpha", all, "bravo", "",
            true, clip, ""},
        {"right in a search", clip, "ha", "charlie", K::Key_Right, {}, true, "alpha", all, "bravo",
            "", true, clip, ""},
        {"right without selection", clip, "", "", K::Key_Right, {}, true, "charlie", all, "bravo",
            "", true, clip, ""},
        {"return pastes", clip, "", "charlie", K::Key_Return, {}, true, "charlie",
            "charlie delta bravo alpha", "bravo", "charlie", false, clip, ""},
        {"keypad enter pastes", clip, "", "bravo", K::Key_Enter, Qt::KeypadModifier, true, "bravo",
            "bravo delta charlie alpha", "bravo", "bravo", false, clip, ""},
        {"return in an empty list", clip, "zzz", "", K::Key_Return, {}, true, "", all, "bravo", "",
            true, clip, ""},
        {"ctrl+2", clip, "", "delta", K::Key_2, ctrl, true, "delta", "charlie delta bravo alpha",
            "bravo", "charlie", false, clip, ""},
        {"ctrl+3 of two", clip, "ha", "charlie", K::Key_3, ctrl, true, "charlie", all, "bravo", "",
            true, clip, ""},
        {"ctrl+1 on the pinned tab", NotchTab::pinned, "", "bravo", K::Key_1, ctrl, true, "bravo",
            "bravo delta charlie alpha", "bravo", "bravo", false, NotchTab::pinned, ""},
        {"ctrl+backspace on the last", clip, "", "alpha", K::Key_Backspace, ctrl, true, "bravo",
            "delta charlie bravo", "bravo", "", true, clip, ""},
        {"ctrl+backspace in the middle", clip, "", "charlie", K::Key_Backspace, ctrl, true, "bravo",
            "delta bravo alpha", "bravo", "", true, clip, ""},
        {"ctrl+backspace on the only one", NotchTab::pinned, "", "bravo", K::Key_Backspace, ctrl,
            true, "", "delta charlie alpha", "", "", true, NotchTab::pinned, ""},
        {"backspace alone", clip, "", "delta", K::Key_Backspace, {}, false, "delta", all, "bravo",
            "", true, clip, ""},
        {"ctrl+p", clip, "", "delta", K::Key_P, ctrl, true, "delta", all, "delta bravo", "", true,
            clip, ""},
        {"ctrl+p with nothing shown", clip, "zzz", "", K::Key_P, ctrl, false, "", all, "bravo", "",
            true, clip, ""},
        {"ctrl+t", clip, "", "charlie", K::Key_T, ctrl, true, "charlie", all, "bravo", "", true,
            NotchTab::translate, "charlie"},
        {"escape", clip, "", "delta", K::Key_Escape, {}, true, "delta", all, "bravo", "", false,
            clip, ""},
        {"escape on the notes tab", NotchTab::notes, "", "delta", K::Key_Escape, {}, true, "delta",
            all, "bravo", "", false, NotchTab::notes, ""},
        {"arrows on the notes tab", NotchTab::notes, "", "delta", K::Key_Right, {}, false, "delta",
            all, "bravo", "", true, NotchTab::notes, ""},
        {"a letter", clip, "", "delta", K::Key_X, {}, false, "delta", all, "bravo", "", true, clip,
            ""},
    };
    for (const Case& c : cases) {
        NotchFixture g;
        g.settings.setShowCopyToast(false);
        auto controller = g.newController();
        NotchModel& m = controller->model();
        QHash<QString, QUuid> ids;
        for (const char* text : {"alpha", "bravo", "charlie", "delta"}) {
            const ClipItem item
                = NotchFixture::clip(ClipKind::text, text, std::nullopt, QString(text) == "bravo");
            ids.insert(text, item.id);
            g.clips.add(item);
        }
        QGuiApplication::clipboard()->clear();
        controller->expand(c.tab, true, true);
        ASSERT_TRUE(waitUntil([&] { return controller->panel()->isActiveWindow(); }, 2000))
            << c.what;
        m.setQuery(c.query);
        m.setSelectedID(
            c.selected.isEmpty() ? std::nullopt : std::optional<QUuid>(ids[c.selected]));

        QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers);
        EXPECT_EQ(controller->handleKeyDown(press), c.swallowed) << c.what;
        // A paste is made once the keys are up; only then is its clip first in the history.
        EXPECT_EQ(controller->frontPaste().waiting(), !c.pasted.isEmpty()) << c.what;
        g.queue.advance(FrontPaste::kFirstCheckMs);
        EXPECT_EQ(g.keys.posted.size(), c.pasted.isEmpty() ? 0 : 1) << c.what;
        EXPECT_EQ(m.selectedID(),
            c.selectedAfter.isEmpty() ? std::nullopt : std::optional<QUuid>(ids[c.selectedAfter]))
            << c.what;
        EXPECT_EQ(texts(g.clips.items()), c.history) << c.what;
        EXPECT_EQ(pinnedTexts(g.clips.items()), c.pinned) << c.what;
        EXPECT_EQ(QGuiApplication::clipboard()->text(), c.pasted) << c.what;
        EXPECT_EQ(m.state() == NotchState::expanded, c.open) << c.what;
        EXPECT_EQ(m.tab(), c.tabAfter) << c.what;
        EXPECT_EQ(m.translateVM()->text(), c.translating) << c.what;
    }
}

TEST_F(NotchControllerTest, KeysReachThePanelOnlyWhileItHasTheKeyboard)
{
    f.clips.add(NotchFixture::clip(ClipKind::text, "one"));
    f.clips.add(NotchFixture::clip(ClipKind::text, "two"));
    // Another window has the keyboard, and a hover opening leaves it there.
    QWidget front;
    front.show();
    front.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return front.isActiveWindow(); }, 2000));
    notch->expand(NotchTab::clipboard, false, false);
    ASSERT_FALSE(notch->panel()->isActiveWindow());
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    EXPECT_FALSE(notch->handleKeyDown(escape));
    EXPECT_EQ(model().state(), NotchState::expanded);

    // Opened by a hot key: keys arrive through the panel's window, and what the table
    // leaves alone types into the search field, which the opening focused.
    notch->expand(NotchTab::clipboard, true, true);
    ASSERT_TRUE(waitUntil([&] { return notch->panel()->isActiveWindow(); }, 2000));
    QWindow* window = notch->panel()->windowHandle();
    QTest::keyClick(window, 't');
    QTest::keyClick(window, 'w');
    EXPECT_EQ(model().query(), "tw");
    ASSERT_EQ(model().filteredItems(f.clips.items()).size(), 1);
    EXPECT_EQ(model().selectedID(), f.clips.items().at(0).id);
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_EQ(model().state(), NotchState::collapsed);
}

TEST_F(NotchControllerTest, PastesIntoTheWindowThatWasInFrontOnceTheKeysAreUp)
{
    const ClipItem older = NotchFixture::clip(ClipKind::text, "older");
    f.clips.add(older);
    f.clips.add(NotchFixture::clip(ClipKind::text, "newer"));
    f.focus.active = 77;
    // Two checks pass before the window manager has moved the keyboard.
    f.focus.focusAfterChecks = 2;
    notch->expand(NotchTab::clipboard, true, true);
    EXPECT_EQ(notch->frontWindow(), 77u);
    // Our own panel in front, or no window at all, while open: the first one stays.
    f.focus.active = quint32(notch->panel()->winId());
    notch->expand(NotchTab::pinned, true, true);
    f.focus.active.reset();
    notch->expand(NotchTab::clipboard, true, true);
    EXPECT_EQ(notch->frontWindow(), 77u);

    // Ctrl is still down from the Ctrl+2 that chose the clip.
    f.keys.held = KeyModifier::control;
    model().paste(older);
    EXPECT_EQ(model().state(), NotchState::collapsed);
    // On the clipboard at once; the history changes only with the paste.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "older");
    EXPECT_EQ(texts(f.clips.items()), "newer older");
    EXPECT_EQ(f.focus.requests, QList<WindowFocus::WindowId>{77});
    f.queue.advance(400);
    EXPECT_TRUE(f.keys.posted.isEmpty());
    // Once the keys are up, the window gets the keyboard on the third check, which pastes.
    f.keys.held = 0;
    f.queue.advance(2 * FrontPaste::kCheckIntervalMs);
    EXPECT_TRUE(f.keys.posted.isEmpty());
    f.queue.advance(FrontPaste::kCheckIntervalMs);
    EXPECT_EQ(f.keys.posted, (QList<FakeKeySynth::Keystroke>{{'v', KeyModifier::control}}));
    EXPECT_EQ(f.focus.focused, 77u);
    // Written back, it moves to the front without a second copy.
    EXPECT_EQ(texts(f.clips.items()), "older newer");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "older");
}

// Each program gets the keys it pastes with: Ctrl+V, Ctrl+Shift+V in a terminal (where
// Ctrl+V types a control character), Shift+Insert in xterm and its kin, which paste the
// PRIMARY selection: that selection then holds the clip too.
TEST_F(NotchControllerTest, PastesWithTheKeysOfTheProgramInFront)
{
    const ClipItem clip = NotchFixture::clip(ClipKind::text, "echo $HOME");
    f.clips.add(clip);
    const quint32 ctrl = KeyModifier::control;
    const quint32 shift = KeyModifier::shift;
    struct Case {
        QStringList program;
        FakeKeySynth::Keystroke keys;
        bool selectionToo;
    };
    const Case cases[] = {
        {{"mousepad", "Mousepad"}, {'v', ctrl}, false},
        {{"sakura", "Sakura"}, {'v', ctrl | shift}, false},
        {{"gnome-terminal-server", "Gnome-terminal"}, {'v', ctrl | shift}, false},
        {{"xterm", "XTerm"}, {0xff63, shift}, true},
        {{"urxvt", "URxvt"}, {0xff63, shift}, true},
        {{}, {'v', ctrl}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program.join(' ').toStdString());
        f.keys.posted.clear();
        f.selection.loans.clear();
        QGuiApplication::clipboard()->clear(QClipboard::Selection);
        f.focus.active = 9;
        f.focus.programs[9] = c.program;
        notch->expand(NotchTab::clipboard, true, true);
        notch->paste(clip);
        f.queue.advance(FrontPaste::kFirstCheckMs);
        EXPECT_EQ(f.keys.posted, QList<FakeKeySynth::Keystroke>{c.keys});
        // The user's own selection is kept before the clip takes its place, and lent back.
        const QStringList loans = c.selectionToo ? QStringList{"keep", "lent"} : QStringList();
        EXPECT_EQ(f.selection.loans, loans);
        // Where the platform has a selection (X11; the x11 tests paste into a real xterm).
        if (QGuiApplication::clipboard()->supportsSelection())
            EXPECT_EQ(QGuiApplication::clipboard()->text(QClipboard::Selection),
                c.selectionToo ? "echo $HOME" : "");
    }
}

TEST_F(NotchControllerTest, PasteTimingFromTheFirstCheck)
{
    const ClipItem clip = NotchFixture::clip(ClipKind::text, "x");
    f.clips.add(clip);
    struct Case {
        const char* what;
        quint32 held;
        int focusAfterChecks;
        int postedAfterMs;
    };
    const int waitedOut = FrontPaste::kFirstCheckMs + FrontPaste::kWaitMs;
    const Case cases[] = {
        // Never before the first check, 0.12 s after the panel closed.
        {"nothing held", 0, 0, FrontPaste::kFirstCheckMs},
        // The window takes the keyboard on the third check.
        {"focus moves late", 0, 2, FrontPaste::kFirstCheckMs + 2 * FrontPaste::kCheckIntervalMs},
        // Held past the wait: posted anyway, 0.8 s after the first check.
        {"ctrl held", KeyModifier::control, 0, waitedOut},
        // A busy window manager moves the keyboard after the modifiers' limit: the paste
        // waits for it, or it would land in no window.
        {"focus moves after 1.2 s", 0, 60,
            FrontPaste::kFirstCheckMs + 60 * FrontPaste::kCheckIntervalMs},
    };
    for (const Case& c : cases) {
        f.keys.posted.clear();
        f.keys.held = c.held;
        f.focus.active = 5;
        f.focus.focused.reset();
        f.focus.focusAfterChecks = c.focusAfterChecks;
        notch->expand(NotchTab::clipboard, true, true);
        const qint64 start = f.queue.now();
        std::optional<qint64> postedAt;
        const auto connection = QObject::connect(
            &notch->frontPaste(), &FrontPaste::posted, [&] { postedAt = f.queue.now() - start; });
        notch->paste(clip);
        f.queue.advance(FrontPaste::kFirstCheckMs + FrontPaste::kFocusWaitMs + 500);
        QObject::disconnect(connection);
        EXPECT_EQ(postedAt, c.postedAfterMs) << c.what;
        EXPECT_EQ(f.keys.posted.size(), 1) << c.what;
        EXPECT_FALSE(notch->frontPaste().waiting()) << c.what;
    }
}

// A window that never gets the keyboard back (closed meanwhile) gets no keystroke, which
// would land in another window: the clip stays on the clipboard for a paste by hand, the
// user is told so, and the history does not move as for a paste.
TEST_F(NotchControllerTest, APasteThatCannotBeMadeIsNotShownAsMade)
{
    const ClipItem older = NotchFixture::clip(ClipKind::text, "older");
    f.clips.add(older);
    f.clips.add(NotchFixture::clip(ClipKind::text, "newer"));
    f.settings.setShowCopyToast(false);
    f.focus.active = 5;
    // A terminal that pastes the selection: the user's own, kept for the paste, is let be.
    f.focus.programs[5] = {"xterm", "XTerm"};
    f.focus.focusAfterChecks = -1;
    notch->expand(NotchTab::clipboard, true, true);
    bool undelivered = false;
    QObject::connect(&notch->frontPaste(), &FrontPaste::undelivered, [&] { undelivered = true; });
    notch->paste(older);
    f.queue.advance(FrontPaste::kFirstCheckMs + FrontPaste::kFocusWaitMs + 500);
    EXPECT_TRUE(undelivered);
    EXPECT_TRUE(f.keys.posted.isEmpty());
    EXPECT_EQ(f.selection.loans, QStringList({"keep", "dropped"}));
    EXPECT_FALSE(notch->frontPaste().waiting());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "older");
    EXPECT_EQ(texts(f.clips.items()), "newer older");
    EXPECT_EQ(model().state(), NotchState::toast);
    ASSERT_TRUE(model().toastItem().has_value());
    EXPECT_EQ(model().toastItem()->text, displayText(L("Đã sao chép — nhấn ⌘V để dán")));
}

TEST_F(NotchControllerTest, WithoutAccessibilityAPasteOnlyCopies)
{
    f.accessibility.trusted = false;
    const ClipItem clip = NotchFixture::clip(ClipKind::text, "by hand");
    f.clips.add(clip);
    f.focus.active = 5;
    notch->expand(NotchTab::clipboard, true, true);
    notch->paste(clip);
    EXPECT_EQ(model().state(), NotchState::collapsed);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "by hand");
    EXPECT_FALSE(notch->frontPaste().waiting());
    EXPECT_TRUE(f.focus.requests.isEmpty());
    // Shown when the panel is opened again at once.
    EXPECT_EQ(model().flash(), displayText(L("Đã sao chép — nhấn ⌘V để dán")));
    EXPECT_TRUE(model().flash()->contains("Ctrl+V"));
    f.queue.advance(FrontPaste::kFirstCheckMs + 100);
    EXPECT_TRUE(f.keys.posted.isEmpty());
}

TEST_F(NotchControllerTest, CopyingOnlyKeepsThePanelOpen)
{
    const ClipItem clip = NotchFixture::clip(ClipKind::link, "https://example.org/a");
    f.clips.add(clip);
    f.clips.add(NotchFixture::clip(ClipKind::text, "top"));
    notch->expand(NotchTab::clipboard, true, true);
    model().copyOnly(clip);
    EXPECT_EQ(model().state(), NotchState::expanded);
    EXPECT_EQ(model().flash(), L("Đã sao chép"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "https://example.org/a");
    EXPECT_EQ(f.clips.items().first().id, clip.id);
    f.queue.advance(FrontPaste::kFirstCheckMs + 100);
    EXPECT_TRUE(f.keys.posted.isEmpty());
}

TEST_F(NotchControllerTest, AMenuOfThePanelKeepsItOpen)
{
    f.settings.setHoverToOpenNotch(true);
    f.input.pointer = topCentreOf(screen, 0);
    notch->hoverTick();
    ASSERT_EQ(model().state(), NotchState::expanded);
    // A clip's menu reaches below the panel; the mouse in it is not the mouse leaving.
    QMenu menu;
    menu.addAction("item");
    menu.popup(topCentreOf(screen, 300));
    ASSERT_TRUE(waitUntil([] { return QApplication::activePopupWidget() != nullptr; }, 2000));
    f.input.pointer = topCentreOf(screen, 400);
    for (int step = 1; step <= 5; ++step) {
        f.queue.time += 400;
        notch->hoverTick();
    }
    EXPECT_EQ(model().state(), NotchState::expanded);
    menu.close();
    f.queue.time += 400;
    notch->hoverTick();
    f.queue.time += 400;
    notch->hoverTick();
    EXPECT_EQ(model().state(), NotchState::collapsed);
}

TEST_F(NotchControllerTest, TheRenameDialogOpensOverThePanel)
{
    const ClipItem clip = NotchFixture::clip(ClipKind::text, "a");
    f.clips.add(clip);
    notch->expand(NotchTab::clipboard, true, false);
    ClipStrip* strip = notch->expandedContent()->clipboardTab()->strip();
    DialogProbe probe;
    strip->contextMenu(0).trigger(ClipContextMenu::Item::rename);
    ASSERT_EQ(probe.shown().size(), 1u);
    EXPECT_EQ(probe.shown()[0].owner, notch->panel());
    // Centred across the panel; the top of the screen holds it below the panel's middle.
    EXPECT_LE(std::abs(probe.shown()[0].frame.center().x() - frame().center().x()), 2);
    // Cancelled: the clip keeps no name.
    EXPECT_FALSE(f.clips.items().first().title);
}
