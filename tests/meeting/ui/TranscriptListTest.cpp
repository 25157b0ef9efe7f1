#include "meeting/ui/TranscriptList.h"

#include "support/UserInput.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace
{
const QUuid ana = QUuid::createUuid();
const QUuid ben = QUuid::createUuid();

Meeting longMeeting(int turns)
{
    Meeting m;
    m.speakers = {{ana, "Ana", 0}, {ben, "Ben", 1}};
    for (int i = 0; i < turns; ++i) {
        MeetingTurn t;
        t.speakerID = i % 3 == 0 ? ben : ana;
        t.channel = i % 3 == 0 ? MeetingChannel::them : MeetingChannel::me;
        t.start = i * 5;
        t.end = i * 5 + 4;
        t.text = QStringLiteral("Turn %1 about the budget for next quarter").arg(i);
        m.turns.append(t);
    }
    return m;
}

MeetingTurn extraTurn(double start, const QString& text)
{
    MeetingTurn t;
    t.speakerID = ana;
    t.start = start;
    t.end = start + 2;
    t.text = text;
    return t;
}

// A list in a window of its own, shown and laid out.
struct Shown {
    explicit Shown(bool live, int turns = 60)
    {
        window.resize(480, 400);
        list = new TranscriptList(&window);
        list->resize(480, 400);
        list->setLive(live);
        list->setMeeting(longMeeting(turns));
        // The window stands in for the meeting window.
        list->setWindowTest([this](const QWidget* w) { return w == &window; });
    }
    void show()
    {
        window.show();
        QApplication::processEvents();
    }
    void settleScroll() { QTRY_VERIFY_WITH_TIMEOUT(!list->scrolling(), 2000); }
    int value() const { return list->verticalScrollBar()->value(); }
    int maximum() const { return list->verticalScrollBar()->maximum(); }

    QWidget window;
    TranscriptList* list;
};

void wheel(QWidget* target, int angleY)
{
    userWheel(target, angleY);
}
} // namespace

TEST(TranscriptListTest, RowsAreMadeForTheVisiblePartAndKeptByTurnId)
{
    Shown s(false, 500);
    s.show();
    const int made = s.list->madeRows();
    EXPECT_GT(made, 0);
    EXPECT_LT(made, 60);

    Meeting m = s.list->meeting();
    const QUuid firstId = m.turns.first().id;
    TurnRow* first = s.list->rowWidget(firstId);
    ASSERT_NE(first, nullptr);
    // Open an editor, then publish the meeting again with a new title and one more turn:
    // the row and its draft stay.
    first->beginEdit();
    first->setDraft("half typed");
    m.title = "renamed";
    m.turns.append(extraTurn(9999, "late"));
    s.list->setMeeting(m);
    EXPECT_EQ(s.list->rowWidget(firstId), first);
    EXPECT_TRUE(first->editing());
    EXPECT_EQ(first->draft(), "half typed");

    // A removed turn takes its row with it.
    m.turns.removeFirst();
    s.list->setMeeting(m);
    EXPECT_EQ(s.list->rowWidget(firstId), nullptr);
}

TEST(TranscriptListTest, SearchShowsMatchesInOrderWithTheirOwnHeaders)
{
    Shown s(false, 30);
    Meeting m = s.list->meeting();
    m.turns[4].text = QStringLiteral("Họp ở Đà Nẵng");
    m.turns[5].text = QStringLiteral("Đà Nẵng trời nắng");
    s.list->setMeeting(m);
    s.show();
    s.list->setQuery("da nang");
    ASSERT_EQ(s.list->rows().size(), 2);
    EXPECT_EQ(s.list->rows()[0].turnIndex, 4);
    EXPECT_EQ(s.list->rows()[1].turnIndex, 5);
    EXPECT_TRUE(s.list->rows()[0].showHeader);
    EXPECT_FALSE(s.list->rows()[1].showHeader);
    // Only the matches are on screen.
    TurnRow* hidden = s.list->rowWidget(m.turns[0].id);
    ASSERT_NE(hidden, nullptr);
    EXPECT_FALSE(hidden->isVisible());
    EXPECT_TRUE(s.list->rowWidget(m.turns[4].id)->isVisible());
    EXPECT_EQ(s.list->contentHeight(),
        *s.list->rowTop(m.turns[5].id) + s.list->rowWidget(m.turns[5].id)->height() + 24);
}

TEST(TranscriptListTest, LiveListFollowsTheEndOnlyWhileFollowing)
{
    Shown s(true, 60);
    s.show();
    // Coming on screen shows the end even without following.
    EXPECT_FALSE(s.list->follow());
    EXPECT_EQ(s.value(), s.maximum());
    EXPECT_GT(s.maximum(), 0);

    s.list->verticalScrollBar()->setValue(0);
    Meeting m = s.list->meeting();
    m.turns.append(extraTurn(1000, "not followed"));
    s.list->setMeeting(m);
    EXPECT_EQ(s.value(), 0);
    TranscriptLiveState state;
    state.volatileText[MeetingChannel::me] = "still talking";
    s.list->setLiveState(state, true);
    EXPECT_EQ(s.value(), 0);

    // Switching following on scrolls to the end; new turns then keep it there, …
    s.list->setFollow(true);
    s.settleScroll();
    EXPECT_EQ(s.value(), s.maximum());
    m.turns.append(extraTurn(1010, "followed"));
    s.list->setMeeting(m);
    EXPECT_TRUE(s.list->scrolling());
    s.settleScroll();
    EXPECT_EQ(s.value(), s.maximum());
    // … and a longer unfinished text of the open turn moves there at once.
    state.openTurn[MeetingChannel::me] = m.turns.last().id;
    state.volatileText[MeetingChannel::me] = QString(40, QLatin1Char('x')).replace("x", "word ");
    s.list->setLiveState(state, true);
    EXPECT_FALSE(s.list->scrolling());
    EXPECT_EQ(s.value(), s.maximum());
}

TEST(TranscriptListTest, ScrollingBackInTheMeetingWindowStopsFollowing)
{
    Shown s(true, 60);
    s.show();
    s.list->setFollow(true);
    int switchedOff = 0;
    QObject::connect(s.list, &TranscriptList::followChanged, [&](bool on) {
        if (!on)
            ++switchedOff;
    });

    QWidget other;
    other.show();
    struct Case {
        const char* name;
        QWidget* target;
        int angle; // eighths of a degree
        bool following;
    };
    const Case cases[] = {
        {"exactly 2 upwards", &s.window, 16, true},
        {"downwards", s.list->viewport(), -240, true},
        {"in another window", &other, 120, true},
        {"2.5 upwards, away from the list", &s.window, 20, false},
    };
    for (const Case& c : cases) {
        wheel(c.target, c.angle);
        EXPECT_EQ(s.list->follow(), c.following) << c.name;
    }
    EXPECT_EQ(switchedOff, 1);

    // Once the list is gone from the screen, nothing watches the wheel any more.
    s.list->setFollow(true);
    s.list->hide();
    wheel(&s.window, 120);
    EXPECT_TRUE(s.list->follow());
}

TEST(TranscriptListTest, ReviewWatchesNoWheelAndCentresThePlayedTurn)
{
    Shown s(false, 200);
    s.show();
    EXPECT_EQ(s.value(), 0);
    s.list->setFollow(true);
    wheel(&s.window, 240);
    EXPECT_TRUE(s.list->follow());
    s.settleScroll();
    EXPECT_EQ(s.value(), s.maximum());

    const Meeting& m = s.list->meeting();
    const QUuid target = m.turns[100].id;
    s.list->setPlayingTurn(target);
    EXPECT_TRUE(s.list->rows()[100].playing);
    s.settleScroll();
    TurnRow* row = s.list->rowWidget(target);
    ASSERT_NE(row, nullptr);
    const int centre = row->geometry().center().y();
    EXPECT_NEAR(centre, s.list->viewport()->height() / 2, row->height());

    // Playback stopping moves nothing.
    const int before = s.value();
    s.list->setPlayingTurn(std::nullopt);
    EXPECT_FALSE(s.list->scrolling());
    EXPECT_EQ(s.value(), before);
}
