#include "ClipFixture.h"
#include "media/ThumbnailExtractor.h"
#include "media/VideoProbe.h"
#include "media/WaveformExtractor.h"

#include <QTemporaryDir>
#include <fstream>
#include <gtest/gtest.h>

namespace vx
{
namespace
{
using test::ClipSpec;
using test::Sound;

// The fixture clips, written once for the whole run.
class Clips : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir;
        ASSERT_TRUE(test::writeClip(path("plain.mp4"), {}));
        ASSERT_TRUE(test::writeClip(path("turned.mp4"), {.rotation = 90}));
        ASSERT_TRUE(test::writeClip(path("mute.mp4"), {.sound = Sound::none}));
        ASSERT_TRUE(test::writeClip(path("silent.mp4"), {.sound = Sound::silence}));
    }
    static void TearDownTestSuite() { delete dir; }
    static std::filesystem::path path(const char* name)
    {
        return std::filesystem::path(dir->path().toStdString()) / name;
    }
    static QTemporaryDir* dir;
};
QTemporaryDir* Clips::dir = nullptr;
} // namespace

TEST_F(Clips, ProbeReadsLengthShownSizeAndSound)
{
    struct Case {
        const char* name;
        int width, height, rotation;
        bool sound;
    };
    for (const Case& c : {Case{"plain.mp4", 320, 240, 0, true},
             Case{"turned.mp4", 240, 320, 90, true}, Case{"mute.mp4", 320, 240, 0, false}}) {
        const auto info = probeVideo(path(c.name));
        ASSERT_TRUE(info) << c.name;
        EXPECT_NEAR(info->duration, 2.0, 0.1) << c.name;
        EXPECT_EQ(info->width, c.width) << c.name;
        EXPECT_EQ(info->height, c.height) << c.name;
        EXPECT_EQ(info->rotation, c.rotation) << c.name;
        EXPECT_EQ(info->hasAudio, c.sound) << c.name;
        EXPECT_TRUE(info->hasVideo);
        EXPECT_NEAR(info->frameRate, 30, 0.01) << c.name;
    }
}

TEST_F(Clips, ProbeOfSomethingElse)
{
    EXPECT_FALSE(probeVideo(path("missing.mp4")));
    const auto junk = path("junk.mp4");
    std::ofstream(junk) << "not a movie";
    EXPECT_FALSE(probeVideo(junk));
    EXPECT_TRUE(extractThumbnails(junk, 2, 24, 260).empty());
    EXPECT_TRUE(extractWaveform(junk, 1200).empty());
}
} // namespace vx

namespace vx
{
namespace
{
bool reddish(QRgb c)
{
    return qRed(c) > 150 && qBlue(c) < 100;
}
bool bluish(QRgb c)
{
    return qBlue(c) > 150 && qRed(c) < 100;
}
} // namespace

TEST_F(Clips, ThumbnailsFitTheSquareAndShowThePictureTurned)
{
    const auto plain = extractThumbnails(path("plain.mp4"), 2.0, 24, 260);
    ASSERT_EQ(plain.size(), 24u);
    for (const QImage& image : plain)
        EXPECT_EQ(image.size(), QSize(260, 195));
    // Red above, blue below.
    EXPECT_TRUE(reddish(plain[0].pixel(130, 20)));
    EXPECT_TRUE(bluish(plain[0].pixel(130, 175)));

    // Turned a quarter clockwise: the top of the stored picture is now on the right.
    const auto turned = extractThumbnails(path("turned.mp4"), 2.0, 24, 260);
    ASSERT_EQ(turned.size(), 24u);
    EXPECT_EQ(turned[5].size(), QSize(195, 260));
    EXPECT_TRUE(reddish(turned[5].pixel(175, 130)));
    EXPECT_TRUE(bluish(turned[5].pixel(20, 130)));

    // Small pictures are not blown up; no length gives no strip.
    const auto small = extractThumbnails(path("plain.mp4"), 2.0, 3, 1000);
    ASSERT_EQ(small.size(), 3u);
    EXPECT_EQ(small[0].size(), QSize(320, 240));
    EXPECT_TRUE(extractThumbnails(path("plain.mp4"), 0, 24, 260).empty());
}

TEST_F(Clips, ThumbnailsFollowTheTimeOfTheirSlot)
{
    // The white bar moves down one line per frame: slot i's picture sits near frame
    // (i + 0.5) × 60 / 6, within half a slot (5 frames) before it and not after.
    const auto strip = extractThumbnails(path("plain.mp4"), 2.0, 6, 320);
    ASSERT_EQ(strip.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        int bar = -1;
        for (int y = 0; y < 240 && bar < 0; ++y)
            if (qGray(strip[size_t(i)].pixel(160, y)) > 150)
                bar = y;
        const int target = (i * 2 + 1) * 5;
        EXPECT_LE(bar, target + 2) << i;
        EXPECT_GE(bar, target - 5 - 2) << i;
    }
}

TEST_F(Clips, WaveformPeaksOfToneSilenceAndNoSound)
{
    const auto tone = extractWaveform(path("plain.mp4"), 1200);
    ASSERT_EQ(tone.size(), 1200u);
    // A steady tone: the loudest bin is 1 and every bin that holds sound is near it.
    EXPECT_FLOAT_EQ(*std::max_element(tone.begin(), tone.end()), 1.0f);
    for (size_t b = 10; b < 1150; ++b)
        ASSERT_GT(tone[b], 0.9f) << b;

    const auto silence = extractWaveform(path("silent.mp4"), 1200);
    ASSERT_EQ(silence.size(), 1200u);
    EXPECT_TRUE(std::all_of(silence.begin(), silence.end(), [](float v) { return v == 0; }));

    EXPECT_TRUE(extractWaveform(path("mute.mp4"), 1200).empty());

    // More bins than samples: one sample per bin, the bins past the sound stay 0.
    const auto fine = extractWaveform(path("plain.mp4"), 20000);
    ASSERT_EQ(fine.size(), 20000u);
    EXPECT_GT(*std::max_element(fine.begin(), fine.begin() + 16000), 0.9f);
    EXPECT_TRUE(std::all_of(fine.begin() + 16100, fine.end(), [](float v) { return v == 0; }));
}
} // namespace vx
