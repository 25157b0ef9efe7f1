#include "media/EditedSound.h"

#include "ClipFixture.h"
#include "media/AacFileWriter.h"
#include "support/SessionRegion.h"

#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

namespace
{
// `seconds` of a 0.5 sine of `hz`; silent but from `from` to `to` seconds when given.
std::filesystem::path tone(const QTemporaryDir& dir, const char* name, double seconds, double hz,
    double from = 0, double to = -1)
{
    const std::filesystem::path path = dir.filePath(name).toStdString();
    auto writer = AacFileWriter::create(path, 48000, 128000, nullptr);
    EXPECT_TRUE(writer);
    std::vector<float> samples(size_t(seconds * 48000));
    for (size_t i = 0; i < samples.size(); ++i) {
        const double t = double(i) / 48000;
        if (t >= from && (to < 0 || t < to))
            samples[i] = 0.5f * float(std::sin(2 * M_PI * hz * t));
    }
    EXPECT_TRUE(writer->write(samples.data(), int64_t(samples.size())));
    EXPECT_TRUE(writer->finish());
    return path;
}

std::vector<float> readAll(EditedSound& sound)
{
    std::vector<float> out(size_t(sound.length()) * 2);
    // Odd block sizes, so piece ends fall inside blocks.
    for (int64_t at = 0; at < sound.length(); at += 1000)
        sound.read(out.data() + at * 2, std::min<int64_t>(1000, sound.length() - at));
    return out;
}

// Left channel over [from, to) seconds.
double rms(const std::vector<float>& s, double from, double to)
{
    double sum = 0;
    const auto a = size_t(from * 48000), b = size_t(to * 48000);
    for (size_t i = a; i < b; ++i)
        sum += double(s[i * 2]) * s[i * 2];
    return std::sqrt(sum / double(b - a));
}

// Upward zero crossings per second of the left channel over [from, to).
double pitch(const std::vector<float>& s, double from, double to)
{
    int crossings = 0;
    for (auto i = size_t(from * 48000) + 1; i < size_t(to * 48000); ++i)
        crossings += s[(i - 1) * 2] < 0 && s[i * 2] >= 0;
    return crossings / (to - from);
}
} // namespace

TEST(EditedSound, FadesAndTempoStages)
{
    struct Case {
        double t, total, fadeIn, fadeOut, gain;
    };
    // Fades longer than half the result are cut to half of it; no fade-in is full level
    // from the start.
    for (const Case& c : std::initializer_list<Case>{{0, 6, 5, 5, 0}, {1.5, 6, 5, 5, 0.25},
             {3, 6, 5, 5, 0.5}, {4.5, 6, 5, 5, 0.25}, {6, 6, 5, 5, 0}, {0, 10, 0, 1, 0.5},
             {5, 10, 0.5, 1, 0.5}, {9.5, 10, 0.5, 1, 0.25}}) {
        EXPECT_NEAR(EditedSound::musicGain(c.t, c.total, 0.5, c.fadeIn, c.fadeOut), c.gain, 1e-9)
            << c.t << " of " << c.total;
    }
    EXPECT_EQ(EditedSound::tempoSteps(2), std::vector<double>{2});
    EXPECT_EQ(EditedSound::tempoSteps(8), (std::vector<double>{2, 2, 2}));
    EXPECT_EQ(EditedSound::tempoSteps(0.2), (std::vector<double>{0.5, 0.5, 0.8}));
}

TEST(EditedSound, PiecesAreTrimmedSpedUpWithoutPitchChangeAndSetToTheVolume)
{
    QTemporaryDir dir;
    const std::filesystem::path source = dir.filePath("tone.mp4").toStdString();
    ASSERT_TRUE(test::writeClip(source, {.seconds = 4}));
    // 0.5 s at 1×, then 2 s of source at 2× and 0.5 s at 0.5×.
    auto sound = EditedSound::open(
        {.source = source, .volume = 0.5}, {{0.5, 1.0, 1.0}, {1.5, 3.5, 2.0}, {3.5, 3.75, 0.5}});
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->length(), 48000 * 2);
    const std::vector<float> s = readAll(*sound);
    for (auto [from, to] : {std::pair{0.05, 0.45}, {0.6, 1.4}, {1.6, 1.9}}) {
        // A 0.5 sine at half volume.
        EXPECT_NEAR(rms(s, from, to), 0.25 / std::sqrt(2.0), 0.02) << from;
        EXPECT_NEAR(pitch(s, from, to), 440, 15) << from;
    }
    // Nothing to hear at all.
    EXPECT_FALSE(EditedSound::open({}, {{0, 1, 1}}));
}

// A beep inside a stretch played at 4× is heard where the speed puts it, and the sound is as
// long as the edit, in a region that writes a decimal point and in one that writes a comma.
TEST(EditedSound, ABeepInASpedUpStretchIsHeardWhereTheSpeedPutsIt)
{
    QTemporaryDir dir;
    // Source 4.0 s lies 3 s into the stretch from 1 s to 5 s: at 1 + 3 / 4 = 1.75 s.
    const auto source = tone(dir, "beep.m4a", 6, 440, 4.0, 4.2);
    for (const char* region : {"en_US.UTF-8", "de_DE.UTF-8"}) {
        SCOPED_TRACE(region);
        VX_IN_REGION(region);
        auto sound = EditedSound::open({.source = source}, {{0, 1, 1}, {1, 5, 4}, {5, 6, 1}});
        ASSERT_TRUE(sound);
        EXPECT_EQ(sound->length(), 48000 * 3);
        const std::vector<float> s = readAll(*sound);
        double heard = -1;
        for (size_t i = 0; i < s.size() / 2 && heard < 0; ++i)
            if (std::fabs(s[i * 2]) > 0.1f)
                heard = double(i) / 48000;
        EXPECT_NEAR(heard, 1.75, 0.03);
        EXPECT_LT(rms(s, 2.0, 3.0), 0.01);
    }
}

TEST(EditedSound, MusicRepeatsFromItsStartAndVeryShortMusicIsLeftOut)
{
    QTemporaryDir dir;
    const auto music = tone(dir, "music.m4a", 0.4, 880);
    auto sound = EditedSound::open(
        {.music = music, .musicVolume = 1, .fadeIn = 0.5, .fadeOut = 0}, {{0, 2, 1}});
    ASSERT_TRUE(sound);
    const std::vector<float> s = readAll(*sound);
    // A mono 0.5 sine shared by both channels is 0.25 RMS in each. It rises over the
    // first half second, then stays steady through every repetition and every seam.
    EXPECT_LT(rms(s, 0, 0.1), 0.05);
    EXPECT_NEAR(rms(s, 0.2, 0.3), 0.125, 0.01);
    for (double at = 0.5; at < 1.95; at += 0.1) {
        EXPECT_NEAR(rms(s, at, at + 0.05), 0.25, 0.01) << at;
        EXPECT_NEAR(pitch(s, at, at + 0.05), 880, 25) << at;
    }

    const auto blip = tone(dir, "blip.m4a", 0.05, 880);
    EXPECT_FALSE(EditedSound::open({.music = blip}, {{0, 2, 1}}));
}
