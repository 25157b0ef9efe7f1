#include "capture/RecordingPill.h"

#include "capture/RecordingState.h"
#include "support/TestSupport.h"
#include "support/fake/FakeAnimationDriver.h"
#include "ui/PaintedButton.h"

#include <QTest>
#include <gtest/gtest.h>

namespace
{

TEST(RecordingPill, ClockShowsWholeMinutesAndSecondsWithoutHours)
{
    const std::pair<double, const char*> cases[] = {
        {0, "00:00"},
        {2.9, "00:02"}, // truncated, not rounded
        {59.99, "00:59"},
        {61, "01:01"},
        {3599, "59:59"},
        {3600, "60:00"},
        {6000, "100:00"},
        {-1, "00:00"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(RecordingPill::elapsedText(seconds), QString::fromLatin1(text)) << seconds;
}

TEST(RecordingPill, FollowsTheRecorderAndStopsThroughIt)
{
    RecordingState state;
    int stops = 0;
    state.setStop([&stops] { ++stops; });
    state.setRecording(true);
    // Shown some time after the recording began: the clock counts from its start.
    state.setElapsed(125.4);

    RecordingPill pill(state);
    pill.setNotchSize({200, 32});
    pill.resize(420, 32);
    pill.show();
    EXPECT_EQ(pill.clockText(), QStringLiteral("02:05"));
    EXPECT_EQ(pill.height(), 32);
    EXPECT_TRUE(pill.pulsing());
    state.setElapsed(126.0);
    EXPECT_EQ(pill.clockText(), QStringLiteral("02:06"));

    // The clock sits left of the notch's gap, the stop button right of it.
    const int gapLeft = pill.width() / 2 - 95;
    EXPECT_LT(pill.stopButton()->mapTo(&pill, QPoint()).x(), pill.width());
    EXPECT_GT(pill.stopButton()->mapTo(&pill, QPoint()).x(), gapLeft + 190);
    EXPECT_TRUE(pill.stopButton()->toolTip().contains(QStringLiteral("Alt+Shift+3")));

    QTest::mouseClick(pill.stopButton(), Qt::LeftButton);
    EXPECT_EQ(stops, 1);

    pill.hide();
    EXPECT_FALSE(pill.pulsing());
}

TEST(RecordingPill, TheDotFadesToAThirdAndBackRepaintedAtMostEveryOtherFrame)
{
    // While a recording runs every repaint of the dot is work for the display and the
    // recorder too, so the fade is drawn in steps rather than at every animation frame.
    FakeAnimationDriver animations;
    RecordingState state;
    state.setRecording(true);
    RecordingPill pill(state);
    pill.resize(420, 32);
    pill.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pill));
    QWidget* dot = nullptr;
    for (QWidget* child : pill.findChildren<QWidget*>())
        if (child->size() == QSize(9, 9))
            dot = child;
    ASSERT_TRUE(dot);
    EventCount paints(dot, QEvent::Paint);

    qreal lowest = 1;
    constexpr int kFrames = 96; // one whole pulse, 1.6 s at 60 frames a second
    for (int frame = 0; frame < kFrames; ++frame) {
        animations.advance(1000 / 60);
        QCoreApplication::processEvents();
        lowest = std::min(lowest, pill.dotOpacity());
    }
    EXPECT_NEAR(lowest, 0.35, 0.02);
    EXPECT_GE(paints.count, 20);
    EXPECT_LE(paints.count, kFrames / 2 + 2);
}

} // namespace
