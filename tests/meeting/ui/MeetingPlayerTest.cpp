#include "meeting/ui/MeetingPlayer.h"

#include "FakePlaybackOutput.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{
struct Player : testing::Test {
    QTemporaryDir dir;
    FakePlaybackOutput::Log log;
    double clock = 100;

    Meeting meeting(double duration)
    {
        Meeting m;
        m.duration = duration;
        m.audioOffsets = {{QStringLiteral("them"), 1.5}};
        return m;
    }
    std::unique_ptr<MeetingPlayer> player(double duration)
    {
        return std::make_unique<MeetingPlayer>(meeting(duration), dir.path(),
            std::make_unique<FakePlaybackOutput>(log), [this] { return clock; });
    }
    void bothChannels()
    {
        writeLevel(dir.filePath("me.caf"), 0.25f, 1.5);
        writeLevel(dir.filePath("them.caf"), 0.5f, 1.0);
    }
};
} // namespace

TEST_F(Player, takesTheChannelsWhoseFilesDecode)
{
    struct Case {
        const char* name;
        std::function<void(const QDir&)> files;
        QList<MeetingChannel> channels;
    };
    const std::vector<Case> cases{
        {"both",
            [](const QDir& d) {
                writeLevel(d.filePath("me.caf"), 0.2f, 1);
                writeLevel(d.filePath("them.m4a"), 0.2f, 1);
            },
            {MeetingChannel::me, MeetingChannel::them}},
        {"them only", [](const QDir& d) { writeLevel(d.filePath("them.caf"), 0.2f, 1); },
            {MeetingChannel::them}},
        {"me does not decode",
            [](const QDir& d) {
                QFile f(d.filePath("me.m4a"));
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write("not a sound file");
                writeLevel(d.filePath("them.caf"), 0.2f, 1);
            },
            {MeetingChannel::them}},
        {"none", [](const QDir&) {}, {}},
        // A meeting stopped as it started: files without a moment of sound.
        {"no length",
            [](const QDir& d) {
                writeLevel(d.filePath("me.caf"), 0.2f, 0);
                writeLevel(d.filePath("them.m4a"), 0.2f, 0);
            },
            {}},
    };
    for (const Case& c : cases) {
        QTemporaryDir folder;
        c.files(QDir(folder.path()));
        MeetingPlayer p(meeting(10), folder.path(), std::make_unique<FakePlaybackOutput>(log));
        EXPECT_EQ(p.channels(), c.channels) << c.name;
        EXPECT_EQ(p.hasAudio(), !c.channels.isEmpty()) << c.name;
    }
}

TEST_F(Player, withoutAudioNothingPlays)
{
    auto p = player(10);
    p->setTime(3);
    p->toggle();
    p->play(1);
    EXPECT_FALSE(p->playing());
    EXPECT_FALSE(p->ticking());
    EXPECT_EQ(p->time(), 3);
    EXPECT_EQ(log.starts, 0);
}

TEST_F(Player, followsWhatTheOutputReadsAndStopsAtTheEnd)
{
    bothChannels();
    auto p = player(2.0);
    p->play(1.0);
    EXPECT_TRUE(p->playing());
    EXPECT_TRUE(p->ticking());
    ASSERT_EQ(log.starts, 1);
    EXPECT_DOUBLE_EQ(log.source->position(), 1.0);
    consume(log, 0.5);
    p->tick();
    EXPECT_DOUBLE_EQ(p->time(), 1.5);

    // A seek while playing restarts the output from there and keeps one timer.
    p->play(0.25);
    EXPECT_EQ(log.starts, 2);
    EXPECT_DOUBLE_EQ(p->time(), 0.25);
    EXPECT_TRUE(p->ticking());
    consume(log, 5);
    p->tick();
    EXPECT_DOUBLE_EQ(p->time(), 2.0);
    EXPECT_FALSE(p->playing());
    EXPECT_FALSE(p->ticking());
    EXPECT_EQ(log.source, nullptr);
}

TEST_F(Player, toggleResumesOrRestartsNearTheEnd)
{
    bothChannels();
    const struct {
        double at;
        double from;
    } cases[] = {{59.85, 0.0}, {59.7, 59.7}, {60.0, 0.0}, {12.0, 12.0}};
    for (const auto& c : cases) {
        auto p = player(60);
        p->setTime(c.at);
        p->toggle();
        EXPECT_TRUE(p->playing()) << c.at;
        EXPECT_DOUBLE_EQ(p->time(), c.from) << c.at;
        EXPECT_DOUBLE_EQ(log.source->position(), c.from) << c.at;
        consume(log, 0.1);
        p->toggle();
        EXPECT_FALSE(p->playing()) << c.at;
        EXPECT_EQ(log.source, nullptr) << c.at;
        // Pausing keeps the position for the next toggle.
        EXPECT_DOUBLE_EQ(p->time(), c.from) << c.at;
    }
}

TEST_F(Player, withoutASoundDeviceThePositionFollowsTheClock)
{
    bothChannels();
    log.hasDevice = false;
    auto p = player(5);
    p->play(1.0);
    clock += 0.6;
    p->tick();
    EXPECT_NEAR(p->time(), 1.6, 1e-9);
    clock += 10;
    p->tick();
    EXPECT_DOUBLE_EQ(p->time(), 5.0);
    EXPECT_FALSE(p->playing());
}

TEST_F(Player, anEmptyMeetingStopsAtTheFirstTick)
{
    bothChannels();
    auto p = std::make_unique<MeetingPlayer>(
        meeting(0), dir.path(), std::make_unique<FakePlaybackOutput>(log));
    p->play(0);
    ASSERT_TRUE(p->playing());
    EXPECT_TRUE(waitUntil([&] { return !p->playing(); }, 2000));
    EXPECT_EQ(p->time(), 0);
    EXPECT_FALSE(p->ticking());
}
