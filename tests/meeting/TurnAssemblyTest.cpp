#include "meeting/recorder/TurnAssembly.h"

#include <gtest/gtest.h>

namespace
{
using Channel = MeetingChannel;

// One recognition result as the tests write it: channel, text, times on the channel's
// audio, final or not, segment.
struct Piece {
    Channel channel;
    const char* text;
    double start;
    double end;
    bool isFinal = true;
    int segment = 1;
};

// A meeting with a speaker for each side, and the turns being put together in it.
struct Scene {
    Scene()
    {
        meeting.speakers = {me, them};
        turns.reset({{Channel::me, me.id}, {Channel::them, them.id}});
        // Echo cancelling off unless a test turns it on: most texts here overlap freely.
        context.echo.echoCancel = false;
        context.echo.hasThemChannel = true;
    }

    TurnAssembly::Changes place(const Piece& p)
    {
        context.now = std::max(context.now, now);
        return turns.place(
            LivePiece{QString::fromUtf8(p.text), p.isFinal, p.start, p.end, p.segment}, p.channel,
            meeting, context);
    }

    // The meeting's turns as channel and text.
    QList<std::pair<Channel, QString>> texts() const
    {
        QList<std::pair<Channel, QString>> out;
        for (const MeetingTurn& t : meeting.turns)
            out.append({t.channel, t.text});
        return out;
    }

    MeetingSpeaker me{QUuid::createUuid(), "me", 0};
    MeetingSpeaker them{QUuid::createUuid(), "them", 1};
    Meeting meeting;
    TurnAssembly turns;
    TurnAssembly::PieceContext context;
    double now = 1000;
};

struct Assembly : Scene, ::testing::Test {
};
} // namespace

// Which turn a channel's final text joins: its open turn while that is the meeting's last
// turn and the text starts within 2.5 s of its end; a new turn otherwise.
TEST_F(Assembly, finalTextJoinsOrStartsTurns)
{
    struct Case {
        const char* name;
        QList<Piece> pieces;
        QList<std::pair<Channel, QString>> expected;
    };
    const QList<Case> cases{
        {"within the window", {{Channel::them, "a", 10, 12}, {Channel::them, "b", 14.5, 15}},
            {{Channel::them, "a b"}}},
        {"just past the window", {{Channel::them, "a", 10, 12}, {Channel::them, "b", 14.625, 15}},
            {{Channel::them, "a"}, {Channel::them, "b"}}},
        {"an earlier start joins too", {{Channel::them, "a", 10, 12}, {Channel::them, "b", 3, 4}},
            {{Channel::them, "a b"}}},
        {"the other side spoke in between",
            {{Channel::me, "a", 10, 12}, {Channel::them, "b", 12, 13}, {Channel::me, "c", 13, 14}},
            {{Channel::me, "a"}, {Channel::them, "b"}, {Channel::me, "c"}}},
        {"each side keeps its own turn while the other's is older",
            {{Channel::me, "a", 10, 12}, {Channel::them, "b", 12, 13},
                {Channel::them, "c", 13, 14}},
            {{Channel::me, "a"}, {Channel::them, "b c"}}},
        {"blank text places nothing", {{Channel::me, "   ", 10, 12}}, {}},
        {"text is trimmed and joined with one blank",
            {{Channel::me, "  hello ", 10, 11}, {Channel::me, " world  ", 11, 12}},
            {{Channel::me, "hello world"}}},
    };
    for (const Case& c : cases) {
        Scene fresh;
        for (const Piece& p : c.pieces)
            fresh.place(p);
        EXPECT_EQ(fresh.texts(), c.expected) << c.name;
    }
}

TEST_F(Assembly, unfinishedTextHoldsAnEmptyTurnOpenWhateverItsAge)
{
    const TurnAssembly::Changes changes = place({Channel::me, "hel", 10, 11, false, 2});
    EXPECT_TRUE(changes.volatileText && changes.openTurns && changes.meeting);
    EXPECT_FALSE(changes.textAdded);
    ASSERT_EQ(meeting.turns.size(), 1);
    EXPECT_EQ(meeting.turns[0].text, "");
    EXPECT_EQ(turns.volatileText(Channel::me), "hel");

    // Segments come out in their order, whatever the order they came in.
    place({Channel::me, "before", 5, 6, false, 1});
    EXPECT_EQ(turns.volatileText(Channel::me), "before hel");
    // A turn without text takes the next text however late; the end only grows.
    place({Channel::me, "hello", 600, 601, true, 2});
    ASSERT_EQ(meeting.turns.size(), 1);
    EXPECT_EQ(meeting.turns[0].text, "hello");
    EXPECT_DOUBLE_EQ(meeting.turns[0].end, 601);
    EXPECT_EQ(turns.volatileText(Channel::me), "before");
    // A blank unfinished piece clears its segment only.
    place({Channel::me, " ", 5, 6, false, 1});
    EXPECT_TRUE(turns.volatilePieces().value(Channel::me).isEmpty());
}

TEST_F(Assembly, timesFollowTheChannelsAudioAndStopAtTheClock)
{
    struct Case {
        double offset, now, start, end;
        double expectedStart, expectedEnd;
    };
    for (const Case& c : {
             Case{0, 100, 10, 12, 10, 12},
             Case{10.5, 100, 0.25, 0.375, 10.75, 10.875},
             Case{0, 20, 30, 31, 20, 20}, // beyond the clock: at the clock
             Case{0, 100, 12, 11, 12, 12}, // an end before its start: at the start
             Case{0, 20, 19, 25, 19, 20},
         }) {
        Scene fresh;
        fresh.context.offset = c.offset;
        fresh.now = c.now;
        fresh.context.now = c.now;
        fresh.place({Channel::me, "x", c.start, c.end});
        ASSERT_EQ(fresh.meeting.turns.size(), 1);
        EXPECT_DOUBLE_EQ(fresh.meeting.turns[0].start, c.expectedStart) << c.start;
        EXPECT_DOUBLE_EQ(fresh.meeting.turns[0].end, c.expectedEnd) << c.start;
    }
}

TEST_F(Assembly, aTurnPastTheLengthLimitTakesNoMoreText)
{
    // 480 characters still take more, counted as people count them: "ế" written as
    // e + two combining marks is one character.
    const QString decomposed = QString::fromUtf8("e\u0302\u0301");
    QString text;
    for (int i = 0; i < TurnAssembly::turnLengthLimit; ++i)
        text += decomposed;
    place({Channel::them, text.toUtf8().constData(), 1, 2});
    EXPECT_TRUE(turns.openTurn().contains(Channel::them));
    const TurnAssembly::Changes changes = place({Channel::them, "x", 2, 3, true, 2});
    EXPECT_TRUE(changes.openTurns);
    EXPECT_FALSE(turns.openTurn().contains(Channel::them));
    place({Channel::them, "more", 3, 4, true, 3});
    ASSERT_EQ(meeting.turns.size(), 2);
    EXPECT_EQ(meeting.turns[1].text, "more");
}

TEST_F(Assembly, theOtherSideHeardByTheMicrophoneIsDropped)
{
    context.echo.echoCancel = true;
    place({Channel::them, "thanks everyone for coming", 10, 12});
    place({Channel::me, "keep", 13, 13.5, false, 1});
    // Unfinished: ignored, the channel's other segments untouched.
    TurnAssembly::Changes changes = place({Channel::me, "thanks everyone", 11, 12, false, 2});
    EXPECT_FALSE(changes.meeting);
    EXPECT_EQ(turns.volatileText(Channel::me), "keep");
    // Final: its segment ends, and its text goes nowhere.
    changes = place({Channel::me, "thanks everyone", 11, 12, true, 1});
    EXPECT_TRUE(changes.volatileText);
    EXPECT_FALSE(changes.textAdded);
    EXPECT_EQ(turns.volatileText(Channel::me), "");
    for (const MeetingTurn& t : meeting.turns)
        EXPECT_TRUE(t.channel == Channel::them || t.text.isEmpty()) << t.text.toStdString();

    // Repeating the other side's words is dropped even without echo cancelling; a short
    // word said over the other side's turn only with it.
    context.echo.echoCancel = false;
    place({Channel::me, "everyone thanks", 20, 21, true, 3});
    place({Channel::me, "yes", 11, 11.5, true, 4});
    context.echo.echoCancel = true;
    place({Channel::me, "right", 11, 11.5, true, 5});
    QStringList mine;
    for (const MeetingTurn& t : meeting.turns)
        if (t.channel == Channel::me)
            mine.append(t.text);
    EXPECT_EQ(mine, QStringList{"yes"});
}

// A quiet turn closes 2.2 s after its end, unless its channel has unfinished text; one
// that closes without text leaves the meeting.
TEST_F(Assembly, quietTurnsClose)
{
    struct Case {
        const char* name;
        bool final;
        double quiet;
        bool open;
        int turnsLeft;
    };
    for (const Case& c : {
             Case{"not yet", true, 2.2, true, 1},
             Case{"closed, its text stays", true, 2.25, false, 1},
             Case{"unfinished text keeps it open", false, 60, true, 1},
         }) {
        Scene fresh;
        fresh.place({Channel::them, "hello", 9, 10, c.final});
        const TurnAssembly::Changes changes
            = fresh.turns.closeQuietTurns(fresh.meeting, 10 + c.quiet);
        EXPECT_EQ(fresh.turns.openTurn().contains(Channel::them), c.open) << c.name;
        EXPECT_EQ(changes.openTurns, !c.open) << c.name;
        EXPECT_EQ(fresh.meeting.turns.size(), c.turnsLeft) << c.name;
    }

    // The unfinished text turned out empty: the turn closes and goes.
    place({Channel::me, "hm", 9, 10, false});
    place({Channel::me, "", 9, 10, true});
    const TurnAssembly::Changes changes = turns.closeQuietTurns(meeting, 13);
    EXPECT_TRUE(changes.meeting);
    EXPECT_TRUE(meeting.turns.isEmpty());
    EXPECT_TRUE(turns.openTurn().isEmpty());
}

TEST_F(Assembly, flushTurnsUnfinishedTextIntoTurns)
{
    // Without turns, at the clock's time.
    Meeting empty;
    TurnAssembly bare;
    TurnAssembly::PieceContext none;
    none.now = 50;
    bare.place(LivePiece{"left over", false, 40, 41, 1}, Channel::them, empty, none);
    empty.turns.clear(); // the placeholder turn went with an autosave
    bare.flush(empty, 70);
    ASSERT_EQ(empty.turns.size(), 1);
    EXPECT_EQ(empty.turns[0].text, "left over");
    EXPECT_DOUBLE_EQ(empty.turns[0].start, 70);

    // Each channel's text joins its open turn by the rules of final text, at the end of
    // the last turn.
    place({Channel::them, "over", 9, 10, false, 1});
    place({Channel::them, "there", 9, 10, false, 3});
    place({Channel::me, "done", 10, 11});
    place({Channel::me, "and", 11, 12, false, 2});
    const TurnAssembly::Changes changes = turns.flush(meeting, 100);
    EXPECT_TRUE(changes.volatileText && changes.meeting);
    EXPECT_TRUE(turns.volatilePieces().isEmpty());
    EXPECT_EQ(texts(),
        (QList<std::pair<Channel, QString>>{
            {Channel::them, "over there"}, {Channel::me, "done and"}}));
}

TEST_F(Assembly, newTurnsGoToTheChannelsSpeaker)
{
    place({Channel::them, "a", 1, 2});
    EXPECT_EQ(meeting.turns.last().speakerID, them.id);
    const MeetingSpeaker guest{QUuid::createUuid(), "guest", 2};
    meeting.speakers.append(guest);

    // An older turn of the channel changes hands alone; the open one takes the channel
    // with it.
    turns.reassigned(Channel::them, QUuid::createUuid(), false, guest.id);
    place({Channel::me, "b", 2, 3});
    place({Channel::them, "c", 3, 4});
    EXPECT_EQ(meeting.turns.last().speakerID, them.id);
    turns.reassigned(Channel::them, meeting.turns.last().id, false, guest.id);
    EXPECT_EQ(turns.closeAllTurns().openTurns, true);
    place({Channel::them, "d", 4, 5});
    EXPECT_EQ(meeting.turns.last().speakerID, guest.id);
    EXPECT_EQ(meeting.turns.size(), 4); // the pause closed the open turn

    // Without a speaker of the channel, the meeting's speakers are looked up: the second
    // for the other side when there is one.
    for (int count : {1, 2}) {
        Meeting m;
        m.speakers = {me, them};
        m.speakers.resize(count);
        TurnAssembly fresh;
        TurnAssembly::Changes changes;
        const int i = fresh.turnIndex(Channel::them, m, 1, changes);
        EXPECT_EQ(m.turns[i].speakerID, m.speakers[count - 1].id) << count;
    }
}
