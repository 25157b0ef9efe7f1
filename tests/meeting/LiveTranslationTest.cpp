#include "meeting/RecorderFixture.h"
#include "meeting/recorder/MeetingRecorder.h"

namespace
{
class LiveTranslating : public Recorder
{
protected:
    void SetUp() override
    {
        Recorder::SetUp();
        prefs->setTranslateLive(true);
    }
    const MeetingTurn& lastTurn() { return meeting().turns.constLast(); }
};
} // namespace

TEST_F(LiveTranslating, aGrowingTurnIsTranslatedOnceItsTextSettles)
{
    recordBoth();
    advance(20);
    // Words every 0.3 s for 5 s, all into one turn.
    for (int i = 0; i <= 16; ++i) {
        piece(MeetingChannel::them, QStringLiteral("w%1").arg(i), true, i * 0.3, i * 0.3 + 0.3,
            i + 1);
        queue.advance(300);
    }
    ASSERT_EQ(meeting().turns.size(), 1);
    EXPECT_TRUE(translations.empty());
    queue.advance(199); // 499 ms after the last word
    EXPECT_TRUE(translations.empty());
    queue.advance(1);
    ASSERT_EQ(translations.size(), 1u);
    EXPECT_TRUE(translations[0].text.startsWith("w0 w1 "));
    EXPECT_TRUE(translations[0].text.endsWith(" w16"));

    // More words while that request is under way: its answer is stale and dropped.
    piece(MeetingChannel::them, "more", true, 5.2, 5.4, 20);
    queue.advance(500);
    ASSERT_EQ(translations.size(), 2u);
    translations[0].answer(QStringLiteral("stale"));
    EXPECT_FALSE(lastTurn().translation);
    EXPECT_TRUE(recorder->translationPending(lastTurn().id));
    translations[1].answer(QStringLiteral("fresh"));
    EXPECT_EQ(lastTurn().translation, "fresh");
    EXPECT_FALSE(recorder->translationPending(lastTurn().id));

    // A later answer of nothing takes the translation away again.
    piece(MeetingChannel::them, "again", true, 5.5, 5.6, 21);
    queue.advance(500);
    ASSERT_EQ(translations.size(), 3u);
    translations[2].answer(std::nullopt);
    EXPECT_FALSE(lastTurn().translation);
}

TEST_F(LiveTranslating, switchedOnMidMeetingItTranslatesTheTurnsStillWithout)
{
    prefs->setTranslateLive(false);
    recordBoth();
    advance(20);
    piece(MeetingChannel::me, "one", true, 1, 2, 1);
    piece(MeetingChannel::them, "two", true, 6, 7, 1);
    queue.advance(1000);
    EXPECT_TRUE(translations.empty());
    prefs->setTranslateLive(true);
    queue.advance(500);
    ASSERT_EQ(translations.size(), 2u);
    EXPECT_EQ(translations[0].text, "one");
    EXPECT_EQ(translations[1].text, "two");
}

// Switched on in any phase but idle, it translates the turns still without.
TEST_F(LiveTranslating, switchedOnWhileStartingOrStoppingItTranslatesToo)
{
    using P = MeetingRecorder::Phase;
    struct Case {
        const char* name;
        P phase;
        std::function<void()> reach; // a meeting with one turn of text, in the phase
        size_t asked;
    };
    const auto saySomething = [this] {
        advance(20);
        piece(MeetingChannel::them, "bonjour", true, 1, 2, 1);
    };
    const QList<Case> cases = {
        {"starting", P::starting,
            [&] {
                recorder->start(); // its slow steps wait
                saySomething();
            },
            1},
        {"stopping", P::stopping,
            [&] {
                recordBoth();
                saySomething();
                recorder->stop();
            },
            1},
        {"idleAfterAStop", P::idle,
            [&] {
                recordBoth();
                saySomething();
                stopAndWait();
            },
            0},
    };
    for (const Case& c : cases) {
        SetUp();
        prefs->setTranslateLive(false);
        c.reach();
        ASSERT_EQ(recorder->phase(), c.phase) << c.name;
        ASSERT_EQ(meeting().turns.size(), 1) << c.name;
        queue.advance(1000);
        ASSERT_TRUE(translations.empty()) << c.name;
        prefs->setTranslateLive(true);
        queue.advance(500);
        ASSERT_EQ(translations.size(), c.asked) << c.name;
        if (c.asked) {
            EXPECT_EQ(translations[0].text, "bonjour") << c.name;
        }
        recorder.reset();
        translations.clear();
    }
}

// The stop saves before a translation under way can answer; the answer still reaches the
// stored meeting, merged into its stored copy.
TEST_F(LiveTranslating, anAnswerAfterTheStopReachesTheStoredMeeting)
{
    recordBoth();
    advance(3);
    piece(MeetingChannel::them, "bonjour", true, 1, 2, 1);
    queue.advance(500);
    ASSERT_EQ(translations.size(), 1u);
    stopAndWait();
    ASSERT_EQ(recorder->phase(), MeetingRecorder::Phase::idle);
    const size_t savesAtStop = saves.size();

    translations[0].answer(QStringLiteral("hello"));
    EXPECT_EQ(lastTurn().translation, "hello");
    ASSERT_EQ(saves.size(), savesAtStop + 1);
    EXPECT_EQ(saves.back().id, meeting().id);
    EXPECT_EQ(saves.back().turns.constLast().translation, "hello");
}

TEST_F(LiveTranslating, theDemoIsNeverSavedByALateAnswer)
{
    recorder->loadDemo();
    prefs->setTranslateLive(true);
    queue.advance(500);
    ASSERT_EQ(translations.size(), 4u);
    stopAndWait();
    ASSERT_EQ(recorder->phase(), MeetingRecorder::Phase::idle);
    translations[3].answer(QStringLiteral("late"));
    EXPECT_EQ(meeting().turns[3].translation, "late");
    EXPECT_TRUE(saves.empty());
}
