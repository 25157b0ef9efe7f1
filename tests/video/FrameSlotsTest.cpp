#include "video/RecordingSession.h"

#include <gtest/gtest.h>
#include <vector>

TEST(FrameSlots, PicturesTakeTheSlotsOfTheClockSoTheMovieKeepsTheRecordingsLength)
{
    constexpr int64_t ms = 1000000;
    const int64_t zero = 5000 * ms;
    struct Case {
        const char* name;
        std::vector<int64_t> grabbedMs; // after time zero
        std::vector<int64_t> placed; // -1: dropped
        int64_t stopMs;
        int64_t endFrame;
    };
    const Case cases[] = {
        {"on time", {0, 17, 34, 50}, {0, 1, 2, 3}, 67, 5},
        // A grab a little late still takes the next slot; the next ones catch up.
        {"slightly late", {0, 17, 60, 67}, {0, 1, 2, 3}, 70, 5},
        // A starved recorder: the picture after a stall takes the slot of its time and
        // the stop still gives the whole length.
        {"stalled", {0, 17, 900, 917}, {0, 1, 54, 55}, 3000, 180},
        // Early grabs run at most a slot ahead of the clock; one grabbed before the slot
        // of the previous picture began is dropped.
        {"early", {0, 17, 20, 22}, {0, 1, 2, -1}, 30, 3},
        // A stop that comes before the slot of the last picture ends keeps that picture.
        {"stop inside the last slot", {0, 17, 34}, {0, 1, 2}, 35, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrameSlots frames;
        EXPECT_EQ(frames.endFrame(zero), 0);
        std::vector<int64_t> got;
        for (const int64_t at : c.grabbedMs)
            got.push_back(frames.place(zero + at * ms));
        EXPECT_EQ(got, c.placed);
        EXPECT_EQ(frames.zeroNs(), zero);
        EXPECT_EQ(frames.endFrame(zero + c.stopMs * ms), c.endFrame);
    }
}

TEST(FrameSlots, AStartedRecordingLastsFromItsStartHoweverLateTheFirstPictureComes)
{
    constexpr int64_t ms = 1000000;
    const int64_t zero = 7000 * ms;
    FrameSlots frames;
    frames.start(zero);
    EXPECT_EQ(frames.zeroNs(), zero);
    EXPECT_EQ(frames.nextGrabNs(zero + 5 * ms), zero);
    // The first grab was kept waiting half a second: its picture shows from the start, the
    // next ones go by the clock, and the stop three seconds in gives three seconds.
    EXPECT_EQ(frames.place(zero + 500 * ms), 0);
    EXPECT_EQ(frames.place(zero + 517 * ms), 31);
    EXPECT_EQ(frames.place(zero + 534 * ms), 32);
    EXPECT_EQ(frames.endFrame(zero + 3000 * ms), 180);
}

TEST(FrameSlots, AStillScreenIsWrittenOnlyNowAndThenButNoChangeIsLeftOut)
{
    FrameSlots frames;
    // The first picture is always written.
    EXPECT_TRUE(frames.worthWriting(0, false));
    frames.written(0);
    // Unchanged pictures are left out until the last one written is kStillFrames old.
    EXPECT_FALSE(frames.worthWriting(1, false));
    EXPECT_FALSE(frames.worthWriting(FrameSlots::kStillFrames - 1, false));
    EXPECT_TRUE(frames.worthWriting(FrameSlots::kStillFrames, false));
    frames.written(FrameSlots::kStillFrames);
    // A changed picture that the writer dropped: the unchanged ones after it still carry
    // its change, until one is written.
    EXPECT_TRUE(frames.worthWriting(31, true));
    EXPECT_TRUE(frames.worthWriting(32, false));
    frames.written(32);
    EXPECT_FALSE(frames.worthWriting(33, false));
    // A picture to be dropped by its slot is never written.
    EXPECT_FALSE(frames.worthWriting(-1, true));
}
