#include "meeting/recorder/MeetingClock.h"

#include "meeting/FakeWallClock.h"
#include "meeting/recorder/MeetingAudioFormat.h"

#include <cmath>
#include <gtest/gtest.h>

TEST(MeetingClock, PausedTimeIsLeftOutOfTheTimeLine)
{
    auto wall = std::make_shared<FakeWallClock>();
    MeetingClock clock(wall);
    EXPECT_FALSE(clock.isRunning());
    EXPECT_EQ(clock.elapsed(), 0);

    clock.start();
    wall->advance(10);
    clock.pause();
    clock.pause(); // twice in a row changes nothing
    wall->advance(5);
    EXPECT_FALSE(clock.isRunning());
    EXPECT_DOUBLE_EQ(clock.elapsed(), 10);
    clock.resume();
    wall->advance(1);
    clock.resume(); // already running: the run keeps its start
    wall->advance(2);
    EXPECT_TRUE(clock.isRunning());
    EXPECT_DOUBLE_EQ(clock.elapsed(), 13);

    clock.pause();
    clock.start(); // from a paused clock: back to 0 and running
    EXPECT_TRUE(clock.isRunning());
    EXPECT_DOUBLE_EQ(clock.elapsed(), 0);
    wall->advance(0.5);
    EXPECT_DOUBLE_EQ(clock.elapsed(), 0.5);
}

TEST(MonoFloatCopy, TakesTheFirstFloatChannelOrMixesOtherLayoutsDown)
{
    EXPECT_FALSE(MeetingAudio::monoFloatCopy(AudioBuffer::zeros(AudioFormat::monoFloat(48000), 0)));

    // Two float planes: only the first one is copied, nothing is mixed.
    auto planar = AudioBuffer::zeros({SampleType::float32, 44100, 2, false}, 3);
    for (int i = 0; i < 3; ++i) {
        planar.floats(0)[i] = 0.1f * float(i + 1);
        planar.floats(1)[i] = -0.9f;
    }
    auto copy = MeetingAudio::monoFloatCopy(planar);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->format, AudioFormat::monoFloat(44100));
    EXPECT_EQ(std::vector<float>(copy->floats(), copy->floats() + 3),
        (std::vector<float>{0.1f, 0.2f, 0.3f}));
    planar.floats(0)[0] = 1; // an independent copy
    EXPECT_EQ(copy->floats()[0], 0.1f);

    // Interleaved 16-bit stereo is mixed down to the average at its own rate.
    auto interleaved = AudioBuffer::zeros({SampleType::int16, 48000, 2, true}, 480);
    auto* s = reinterpret_cast<int16_t*>(interleaved.planes[0].data());
    for (int i = 0; i < 480; ++i) {
        s[2 * i] = 16384;
        s[2 * i + 1] = 8192;
    }
    copy = MeetingAudio::monoFloatCopy(interleaved);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->format, AudioFormat::monoFloat(48000));
    ASSERT_EQ(copy->frames, 480);
    EXPECT_NEAR(copy->floats()[240], 0.375, 1e-4);
}
