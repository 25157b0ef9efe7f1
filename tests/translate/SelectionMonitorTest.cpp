#include "translate/SelectionMonitor.h"

#include "clipboard/ClipboardMonitor.h"
#include "clipboard/Pasteboard.h"
#include "core/AppSettings.h"
#include "platform/KeySymbols.h"
#include "support/fake/FakeAccessibility.h"
#include "support/fake/FakeAccessibleTree.h"
#include "support/fake/FakeFrontApplication.h"
#include "support/fake/FakeGlobalInputMonitor.h"
#include "support/fake/FakeMainQueue.h"
#include "support/fake/FakePrimarySelection.h"
#include "translate/SelectionReader.h"
#include "translate/SelectionTestSupport.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{

const QPoint kStart(100, 100);

using Type = GlobalInputEvent::Type;

GlobalInputEvent button(
    Type type, int clicks = 1, quint32 modifiers = 0, quint32 time = 0, QPoint at = QPoint())
{
    GlobalInputEvent e;
    e.type = type;
    e.button = 1;
    e.clickCount = clicks;
    e.modifiers = modifiers;
    e.time = time;
    e.position = at;
    return e;
}

// The monitor over a fake desktop: a text field whose selection the test sets, the
// pointer and button under the test's control, and its own clock.
class SelectionMonitorTest : public ::testing::Test, public FakeDesktop
{
protected:
    void SetUp() override
    {
        QObject::connect(
            &monitor, &SelectionMonitor::selected, [this](const QString& text, QPoint at) {
                selections.append({text, at});
            });
        QObject::connect(
            &monitor, &SelectionMonitor::mouseWentDown, [this](QPoint at) { downs.append(at); });
        QObject::connect(&monitor, &SelectionMonitor::permissionNeeded,
            [this](QPoint) { ++permissionRequests; });
        monitor.start();
    }

    // A left press at `from` and a release at `to`, with the click count the desktop
    // would give.
    void gesture(QPoint from, QPoint to, int clicks = 1, quint32 modifiers = 0)
    {
        input.pointer = from;
        input.leftDown = true;
        input.send(button(Type::buttonDown, clicks, modifiers, serverTime, from));
        input.pointer = to;
        input.leftDown = false;
        input.send(button(Type::buttonUp, clicks, modifiers, serverTime + 50, to));
        serverTime += 100;
    }
    void drag(const QString& text, QPoint delta = QPoint(40, 0))
    {
        select(text);
        gesture(kStart, kStart + delta);
    }

    struct Selection {
        QString text;
        QPoint at;
    };

    SelectionMonitor monitor{{input, reader, settings, accessibility, front, queue}};
    QList<Selection> selections;
    QList<QPoint> downs;
    int permissionRequests = 0;
    quint32 serverTime = 5000;
};

struct GestureCase {
    const char* name;
    QPoint delta;
    int clicks;
    quint32 modifiers;
    bool isGesture;
    int readAfterMs;
};

class SelectionMonitorGesture : public SelectionMonitorTest,
                                public ::testing::WithParamInterface<GestureCase>
{
};

TEST_P(SelectionMonitorGesture, RecognisesTheEndOfASelection)
{
    const GestureCase& c = GetParam();
    select("word");
    const qint64 before = monitor.lastGestureAt();
    gesture(kStart, kStart + c.delta, c.clicks, c.modifiers);
    // Every press is reported, gesture or not.
    EXPECT_EQ(downs, QList<QPoint>{kStart});
    if (!c.isGesture) {
        EXPECT_EQ(monitor.lastGestureAt(), before);
        queue.advance(1000);
        EXPECT_TRUE(selections.isEmpty());
        return;
    }
    EXPECT_EQ(monitor.lastGestureAt(), queue.now());
    queue.advance(c.readAfterMs - 1);
    EXPECT_TRUE(selections.isEmpty());
    queue.advance(1);
    ASSERT_EQ(selections.size(), 1);
    EXPECT_EQ(selections[0].text, QString("word"));
    EXPECT_EQ(selections[0].at, kStart + c.delta);
}

const GestureCase kGestureCases[] = {
    {"click", QPoint(0, 0), 1, 0, false, 0},
    {"move of exactly six", QPoint(6, 0), 1, 0, false, 0},
    {"move just over six", QPoint(6, 1), 1, 0, true, 80},
    {"drag", QPoint(120, 3), 1, 0, true, 80},
    {"double click", QPoint(0, 0), 2, 0, true, 180},
    {"triple click", QPoint(1, 1), 3, 0, true, 180},
    {"shift click", QPoint(0, 0), 1, KeyModifier::shift, true, 80},
};

INSTANTIATE_TEST_SUITE_P(
    Cases, SelectionMonitorGesture, ::testing::ValuesIn(kGestureCases), [](const auto& info) {
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

TEST_F(SelectionMonitorTest, SettingsStopTheReadButNotTheGestureTime)
{
    settings.setSelectionTranslateEnabled(false);
    drag("word");
    EXPECT_EQ(monitor.lastGestureAt(), queue.now());
    settings.setSelectionTranslateEnabled(true);
    settings.setTriggerMode(TriggerMode::hotkey);
    queue.advance(10000);
    drag("word");
    EXPECT_EQ(monitor.lastGestureAt(), queue.now());
    queue.advance(1000);
    EXPECT_TRUE(selections.isEmpty());
    EXPECT_EQ(tree.calls, 0);

    settings.setTriggerMode(TriggerMode::instant);
    settings.setExcludedBundleIDs({"gedit"});
    drag("word");
    queue.advance(1000);
    EXPECT_TRUE(selections.isEmpty());
}

TEST_F(SelectionMonitorTest, AsksForAccessibilityAtMostEveryFortyFiveSeconds)
{
    accessibility.trusted = false;
    drag("a");
    queue.advance(30000);
    drag("b");
    queue.advance(20000);
    drag("c");
    EXPECT_EQ(permissionRequests, 2);
    queue.advance(1000);
    EXPECT_TRUE(selections.isEmpty());
}

TEST_F(SelectionMonitorTest, ADragFromAScrollBarIsNoSelectionButADoubleClickThereIs)
{
    FakeAccessibleTree::node(window).children.append(
        FakeAccessibleTree::make("scroll bar", QRect(kStart - QPoint(5, 5), QSize(12, 300))));
    LogWatch log;
    drag("word", QPoint(0, 80));
    queue.advance(1000);
    EXPECT_TRUE(selections.isEmpty());
    EXPECT_TRUE(log.contains("mouse selection: drag began on non-text element, ignored"));

    select("word");
    gesture(kStart, kStart, 2);
    queue.advance(1000);
    EXPECT_EQ(selections.size(), 1);
}

// On a busy machine the events are handled late: the pointer has moved on by then, and only
// the positions the events carry tell a drag from a click.
TEST_F(SelectionMonitorTest, TellsADragFromAClickByWhereTheEventsHappenedNotWhereThePointerIsNow)
{
    select("quick brown");
    input.pointer = kStart + QPoint(40, 0);
    input.send(button(Type::buttonDown, 1, 0, serverTime, kStart));
    input.send(button(Type::buttonUp, 1, 0, serverTime + 50, kStart + QPoint(40, 0)));
    EXPECT_EQ(downs, QList<QPoint>{kStart});
    queue.advance(1000);
    ASSERT_EQ(selections.size(), 1);
    EXPECT_EQ(selections[0].at, kStart + QPoint(40, 0));

    // A click whose events are handled after the pointer went elsewhere stays a click.
    select("fox");
    input.send(button(Type::buttonDown, 1, 0, serverTime + 2000, kStart));
    input.pointer = kStart + QPoint(300, 200);
    input.send(button(Type::buttonUp, 1, 0, serverTime + 2050, kStart));
    queue.advance(1000);
    EXPECT_EQ(selections.size(), 1);
}

// GTK's notebook answers for the whole page it shows: under every point of the text view
// in it the tree reports the tab list, whose tabs cover only the tab strip.
TEST_F(SelectionMonitorTest, ADragInATextViewInsideATabContainerIsASelection)
{
    using Tree = FakeAccessibleTree;
    Tree::node(window).children.clear();
    Tree::node(field).frame = QRect(0, 30, 800, 570);
    const AxElement tab = Tree::make("page tab", QRect(0, 0, 80, 30),
        {Tree::make("scroll pane", QRect(0, 30, 800, 570), {field})});
    Tree::node(window).children.append(Tree::make("page tab list", QRect(0, 0, 800, 600), {tab}));
    tree.holders.insert(kEditorPid, field);

    drag("quick brown");
    queue.advance(1000);
    ASSERT_EQ(selections.size(), 1);
    EXPECT_EQ(selections[0].text, QString("quick brown"));

    // A drag that begins on the tab strip moves a tab, whatever the text view holds.
    LogWatch log;
    select("quick");
    gesture(QPoint(120, 10), QPoint(300, 10));
    queue.advance(1000);
    EXPECT_EQ(selections.size(), 1);
    EXPECT_TRUE(log.contains("mouse selection: drag began on non-text element, ignored"));
}

TEST_F(SelectionMonitorTest, APressBeforeTheReadCancelsItAndDuringItMakesItStale)
{
    LogWatch log;
    drag("first");
    queue.advance(50);
    input.send(button(Type::buttonDown));
    queue.advance(1000);
    EXPECT_TRUE(selections.isEmpty());
    EXPECT_FALSE(log.contains("mouse selection: stale result dropped"));

    // Nothing accessible: the read waits 0.15 s for its second try, and the press comes
    // in that time.
    select(QString());
    primary.current.present = true;
    primary.current.ofActiveWindow = true;
    primary.selected = "late";
    drag(QString());
    queue.advance(100);
    input.send(button(Type::buttonDown));
    queue.advance(1000);
    EXPECT_TRUE(selections.isEmpty());
    EXPECT_TRUE(log.contains("mouse selection: stale result dropped"));

    // Still holding the button when the text arrives is stale too.
    select("third");
    gesture(kStart, kStart + QPoint(30, 0));
    input.leftDown = true;
    queue.advance(1000);
    EXPECT_TRUE(selections.isEmpty());
}

TEST_F(SelectionMonitorTest, TheSameTextTwiceWithinSixTenthsIsHandedOnOnce)
{
    drag("word"); // read at 80
    queue.advance(300);
    drag("word"); // read at 380: too soon, and it does not restart the 0.6 s
    queue.advance(320);
    EXPECT_EQ(selections.size(), 1);
    drag("word"); // read at 700
    queue.advance(100);
    EXPECT_EQ(selections.size(), 2);
}

TEST_F(SelectionMonitorTest, HandsOnTrimmedTextOfAtMostFiveThousandCharacters)
{
    drag("  padded\n");
    queue.advance(100);
    ASSERT_EQ(selections.size(), 1);
    EXPECT_EQ(selections[0].text, QString("padded"));

    drag(" " + QString(5001, 'x') + " ");
    queue.advance(100);
    EXPECT_EQ(selections.size(), 1);
    // Characters as people count them: an emoji with its modifier is one.
    drag(QString(4999, 'x') + QString::fromUtf8("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"));
    queue.advance(100);
    EXPECT_EQ(selections.size(), 2);
}

TEST_F(SelectionMonitorTest, APrimarySelectionTakenDuringTheGestureIsItsText)
{
    select(QString());
    primary.current.present = true;
    primary.current.changedAt = serverTime + 20;
    primary.selected = "from the drag";
    drag(QString());
    queue.advance(1000);
    ASSERT_EQ(selections.size(), 1);
    EXPECT_EQ(selections[0].text, QString("from the drag"));
    EXPECT_EQ(keys.posts, 0);

    // One taken before the press is someone else's: the copy runs instead.
    primary.current.changedAt = serverTime - 20;
    keys.onPost = [] { QGuiApplication::clipboard()->setText("copied"); };
    drag(QString());
    queue.advance(2000);
    EXPECT_EQ(keys.posts, 1);
    ASSERT_EQ(selections.size(), 2);
    EXPECT_EQ(selections[1].text, QString("copied"));
}

TEST_F(SelectionMonitorTest, StoppedMonitorsHearNothing)
{
    monitor.stop();
    drag("word");
    queue.advance(1000);
    EXPECT_TRUE(downs.isEmpty());
    monitor.start();
    monitor.start(); // a restart replaces, never doubles
    drag("word");
    queue.advance(1000);
    EXPECT_EQ(downs.size(), 1);
    EXPECT_EQ(selections.size(), 1);
}

} // namespace
