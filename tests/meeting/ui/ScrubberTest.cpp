#include "meeting/ui/Scrubber.h"

#include "FakePlaybackOutput.h"
#include "meeting/ui/MeetingPlayer.h"
#include "meeting/ui/PlaybackControls.h"
#include "ui/PlayPauseButton.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace
{
QList<double> edits(const QSignalSpy& spy)
{
    QList<double> values;
    for (const QList<QVariant>& call : spy)
        values << call.at(0).toDouble();
    return values;
}
} // namespace

TEST(Scrubber, pressAndDragSetTheFractionOfTheWidthClampedToTheBar)
{
    Scrubber bar(600);
    bar.resize(400, 28);
    bar.show();
    QSignalSpy spy(&bar, &Scrubber::valueEdited);
    // A plain press at a quarter is already a seek.
    QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(100, 14));
    QTest::mouseMove(&bar, QPoint(300, 14));
    // The held mouse leaves the bar on either side and on the other axis.
    QTest::mouseMove(&bar, QPoint(-80, 14));
    QTest::mouseMove(&bar, QPoint(900, 60));
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(900, 60));
    // Without a button held, moving writes nothing.
    QTest::mouseMove(&bar, QPoint(200, 14));
    EXPECT_EQ(edits(spy), (QList<double>{150, 450, 0, 600}));
}

TEST(Scrubber, theFillCoversValueOverTotalWithinTheBar)
{
    Scrubber bar(1);
    bar.resize(500, 28);
    const struct {
        double value;
        double fill;
    } cases[] = {{0.4, 200}, {-3, 0}, {7, 500}, {1, 500}, {0, 0}};
    for (const auto& c : cases) {
        bar.setValue(c.value);
        EXPECT_DOUBLE_EQ(bar.fillWidth(), c.fill) << c.value;
    }
}

struct Controls : testing::Test {
    QTemporaryDir dir;
    FakePlaybackOutput::Log log;
    std::unique_ptr<MeetingPlayer> player;
    std::unique_ptr<PlaybackControls> controls;

    void SetUp() override
    {
        writeLevel(dir.filePath("me.caf"), 0.2f, 2);
        Meeting meeting;
        meeting.duration = 600;
        player = std::make_unique<MeetingPlayer>(
            meeting, dir.path(), std::make_unique<FakePlaybackOutput>(log));
        controls = std::make_unique<PlaybackControls>(*player);
        // A bar of 400 pixels: each pixel is a second and a half.
        controls->scrubber()->setFixedWidth(400);
        controls->show();
    }
    PlayPauseButton* button() { return static_cast<PlayPauseButton*>(controls->playButton()); }
    void clickBarAt(double fraction)
    {
        Scrubber* bar = controls->scrubber();
        const QPoint at(int(fraction * bar->width()), 14);
        QTest::mousePress(bar, Qt::LeftButton, {}, at);
        QTest::mouseRelease(bar, Qt::LeftButton, {}, at);
    }
};

TEST_F(Controls, seekingWhilePausedOnlyMovesThePosition)
{
    clickBarAt(0.25);
    EXPECT_FALSE(player->playing());
    EXPECT_EQ(log.starts, 0);
    EXPECT_DOUBLE_EQ(player->time(), 150);
    EXPECT_EQ(controls->timeLabel()->text(), "02:30");
    EXPECT_DOUBLE_EQ(controls->scrubber()->value(), 150);

    // The next play starts from there.
    QTest::mouseClick(button(), Qt::LeftButton);
    EXPECT_TRUE(player->playing());
    EXPECT_EQ(button()->symbol(), "pause.fill");
    ASSERT_TRUE(log.source);
    EXPECT_DOUBLE_EQ(log.source->position(), 150);
}

TEST_F(Controls, seekingWhilePlayingPlaysOnFromThere)
{
    QTest::mouseClick(button(), Qt::LeftButton);
    ASSERT_EQ(log.starts, 1);
    clickBarAt(0.5);
    EXPECT_TRUE(player->playing());
    EXPECT_EQ(log.starts, 2);
    EXPECT_DOUBLE_EQ(log.source->position(), 300);
    EXPECT_EQ(controls->timeLabel()->text(), "05:00");

    QTest::mouseClick(button(), Qt::LeftButton);
    EXPECT_FALSE(player->playing());
    EXPECT_EQ(button()->symbol(), "play.fill");
}

TEST(PlaybackControlsScale, aMeetingShorterThanASecondGetsAOneSecondBar)
{
    QTemporaryDir dir;
    FakePlaybackOutput::Log log;
    Meeting meeting;
    meeting.duration = 0.4;
    MeetingPlayer player(meeting, dir.path(), std::make_unique<FakePlaybackOutput>(log));
    PlaybackControls controls(player);
    controls.scrubber()->resize(100, 28);
    player.setTime(0.4);
    EXPECT_DOUBLE_EQ(controls.scrubber()->total(), 1);
    EXPECT_DOUBLE_EQ(controls.scrubber()->fillWidth(), 40);
}
