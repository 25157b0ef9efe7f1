#include "ClipFixture.h"
#include "media/SoundMixer.h"
#include "media/SoundTrackFeed.h"
#include "media/TempoFilter.h"
#include "support/SessionRegion.h"

#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace
{
constexpr int kRate = SoundTrackFeed::kRate;

std::vector<float> tone(double hz, double seconds)
{
    std::vector<float> s(size_t(seconds * kRate));
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = 0.5f * float(std::sin(2 * M_PI * hz * double(i) / kRate));
    return s;
}

// The frequency of a steady tone, from its rising zero crossings.
double frequency(const std::vector<float>& s)
{
    int first = -1;
    int last = -1;
    int crossings = 0;
    for (size_t i = 1; i < s.size(); ++i) {
        if (s[i - 1] < 0 && s[i] >= 0) {
            if (first < 0)
                first = int(i);
            last = int(i);
            ++crossings;
        }
    }
    return crossings > 1 ? (crossings - 1) * double(kRate) / (last - first) : 0;
}

// When a sound first gets loud, in seconds; -1 when it never does.
double onset(const std::vector<float>& s, int channels)
{
    for (size_t i = 0; i < s.size(); ++i)
        if (std::fabs(s[i]) > 0.1f)
            return double(i / size_t(channels)) / kRate;
    return -1;
}

// A second of silence, then a second of tone: the sped-up sound is as much shorter, its tone
// starts as much sooner and keeps its pitch, in a region that writes a decimal point and in
// one that writes a comma alike.
TEST(TempoFilter, ChangesTheLengthByTheSpeedAndKeepsThePitch)
{
    std::vector<float> in(kRate, 0.0f);
    const std::vector<float> a = tone(440, 1.0);
    in.insert(in.end(), a.begin(), a.end());
    for (const char* region : {"en_US.UTF-8", "de_DE.UTF-8"}) {
        SCOPED_TRACE(region);
        VX_IN_REGION(region);
        for (double speed : {0.5, 2.0, 4.0, 32.0}) {
            auto filter = TempoFilter::create(kRate, 1, speed);
            ASSERT_TRUE(filter) << speed;
            std::vector<float> out;
            for (size_t at = 0; at < in.size(); at += 1024)
                ASSERT_TRUE(
                    filter->push(in.data() + at, int(std::min<size_t>(1024, in.size() - at)), out));
            ASSERT_TRUE(filter->flush(out));
            EXPECT_NEAR(double(out.size()) / kRate, 2.0 / speed, 0.05 / speed + 0.02) << speed;
            EXPECT_NEAR(onset(out, 1), 1.0 / speed, 0.05 / speed + 0.02) << speed;
            if (speed <= 2) {
                // The tone's middle, away from the filter's fades.
                const size_t from = out.size() * 5 / 8;
                const size_t to = out.size() * 7 / 8;
                EXPECT_NEAR(frequency({out.begin() + long(from), out.begin() + long(to)}), 440, 10)
                    << speed;
            }
        }
        for (double bad : {0.0, -1.0, std::nan("")})
            EXPECT_FALSE(TempoFilter::create(kRate, 1, bad)) << bad;
    }
}

// A two-second ramp: every sample tells the time it was taken from.
class Tracks : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir;
        ASSERT_TRUE(test::writeRampWav(path(), kSeconds));
    }
    static void TearDownTestSuite() { delete dir; }
    static std::filesystem::path path()
    {
        return std::filesystem::path(dir->path().toStdString()) / "ramp.wav";
    }
    static std::vector<float> take(SoundTrackFeed& track, int frames)
    {
        std::vector<float> out(static_cast<size_t>(frames));
        int got = 0;
        while (got < frames && track.waitReady(1, 2000)) {
            const int n = track.take(out.data() + got, frames - got);
            if (n == 0)
                break;
            got += n;
        }
        out.resize(size_t(got));
        return out;
    }
    static constexpr double kSeconds = 2;
    static QTemporaryDir* dir;
};
QTemporaryDir* Tracks::dir = nullptr;

TEST_F(Tracks, StartsWhereAskedAndTheNewestStartWins)
{
    auto track = SoundTrackFeed::open(path(), false);
    ASSERT_TRUE(track);
    EXPECT_NEAR(track->duration(), kSeconds, 1e-3);
    track->start(0.3, 1);
    track->start(1.25, 1);
    const std::vector<float> s = take(*track, kRate / 10);
    ASSERT_EQ(s.size(), size_t(kRate / 10));
    EXPECT_NEAR(test::rampTime(s.front(), kSeconds), 1.25, 1e-3);
    EXPECT_NEAR(test::rampTime(s.back(), kSeconds), 1.35, 1e-3);
    EXPECT_NEAR(track->position(), 1.35, 1e-3);
}

TEST_F(Tracks, MusicLoopsToTheTopAndARecordingEnds)
{
    auto music = SoundTrackFeed::open(path(), true);
    ASSERT_TRUE(music);
    music->start(1.9, 1);
    const std::vector<float> s = take(*music, kRate / 5);
    ASSERT_EQ(s.size(), size_t(kRate / 5));
    EXPECT_NEAR(test::rampTime(s[size_t(kRate / 20)], kSeconds), 1.95, 2e-3);
    EXPECT_NEAR(test::rampTime(s.back(), kSeconds), 0.1, 2e-3);

    auto recording = SoundTrackFeed::open(path(), false);
    recording->start(1.9, 1);
    EXPECT_NEAR(double(take(*recording, kRate / 5).size()) / kRate, 0.1, 2e-3);
}

// In a region that writes a decimal comma as well: the preview's sound of a sped-up stretch.
TEST_F(Tracks, FasterPlaybackMovesThroughTheFileFaster)
{
    for (const char* region : {"en_US.UTF-8", "de_DE.UTF-8"}) {
        SCOPED_TRACE(region);
        VX_IN_REGION(region);
        for (const double speed : {2.0, 4.0}) {
            auto track = SoundTrackFeed::open(path(), false);
            ASSERT_TRUE(track);
            track->start(0.2, speed);
            const std::vector<float> s = take(*track, kRate / 4);
            ASSERT_EQ(s.size(), size_t(kRate / 4));
            EXPECT_NEAR(track->position(), 0.2 + speed / 4, 1e-3) << speed;
            // The sound comes from the stretch it claims to: well inside it in the middle.
            const double middle = test::rampTime(s[s.size() / 2], kSeconds);
            EXPECT_NEAR(middle, 0.2 + speed / 8, 0.05) << speed;
        }
    }
}

TEST_F(Tracks, TheMixAddsTracksAtTheirVolumesAndIsSilentWithoutThem)
{
    SoundMixer mixer;
    std::shared_ptr<SoundTrackFeed> a = SoundTrackFeed::open(path(), false);
    std::shared_ptr<SoundTrackFeed> b = SoundTrackFeed::open(path(), false);
    float frame[2] = {1, 1};
    ASSERT_EQ(mixer.read(reinterpret_cast<char*>(frame), sizeof frame), qint64(sizeof frame));
    EXPECT_EQ(frame[0], 0.0f);

    a->volume = 0.5f;
    b->volume = 0.25f;
    a->start(1.5, 1); // ramp 0.45
    b->start(0.5, 1); // ramp −0.45
    ASSERT_TRUE(a->waitReady(16, 2000) && b->waitReady(16, 2000));
    mixer.add(a);
    mixer.add(b);
    EXPECT_TRUE(mixer.anyActive());
    ASSERT_EQ(mixer.read(reinterpret_cast<char*>(frame), sizeof frame), qint64(sizeof frame));
    EXPECT_NEAR(frame[0], 0.5 * 0.45 - 0.25 * 0.45, 1e-3);
    EXPECT_FLOAT_EQ(frame[0], frame[1]);
}

} // namespace
