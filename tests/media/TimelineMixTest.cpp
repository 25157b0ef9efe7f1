#include "media/TimelineMix.h"

#include "media/AudioFileDecoder.h"
#include "media/SoundFile.h"
#include "media/TimelineMixDevice.h"

#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace
{
constexpr int kRate = TimelineMix::kRate;

// A file of one steady level, at the recorder's own rate and format.
std::filesystem::path levelFile(
    const QTemporaryDir& dir, const char* name, float level, double seconds)
{
    const std::filesystem::path path = dir.filePath(QString::fromLatin1(name)).toStdString();
    std::vector<float> s(size_t(seconds * 24000), level);
    auto writer = CafWriter::create(path, 24000);
    EXPECT_TRUE(writer && writer->write(s.data(), int64_t(s.size())));
    return path;
}

// "me" holds 0.25 for 3 s from 0, "them" 0.5 for 1 s from 1.5: the mix is 0.25, then 0.75
// from 1.5 to 2.5, then 0.25 again until 3, then silence to the end at 4.
struct TwoChannels : testing::Test {
    QTemporaryDir dir;
    std::filesystem::path me = levelFile(dir, "me.caf", 0.25f, 3.0);
    std::filesystem::path them = levelFile(dir, "them.caf", 0.5f, 1.0);

    std::unique_ptr<TimelineMix> mix(double length = 4.0)
    {
        std::vector<TimelineMix::Source> sources;
        sources.push_back({AudioFileDecoder::open(me, kRate), 0.0});
        sources.push_back({AudioFileDecoder::open(them, kRate), 1.5});
        return std::make_unique<TimelineMix>(std::move(sources), length);
    }
};

// The first frame at or after `from` whose level crosses halfway between `below` and
// `above`; −1 when none does.
int64_t stepAt(const std::vector<float>& s, int64_t from, float below, float above)
{
    const float middle = (below + above) / 2;
    for (size_t i = size_t(from); i < s.size(); ++i) {
        if ((above > below) == (s[i] > middle))
            return int64_t(i);
    }
    return -1;
}

double meanOf(const std::vector<float>& s, double fromSeconds, double toSeconds)
{
    double sum = 0;
    const auto a = size_t(fromSeconds * kRate);
    const auto b = size_t(toSeconds * kRate);
    for (size_t i = a; i < b; ++i)
        sum += s[i];
    return sum / double(b - a);
}

std::vector<float> renderAll(TimelineMix& mix)
{
    std::vector<float> out;
    std::vector<float> chunk(4096);
    while (const int64_t got = mix.render(chunk.data(), int64_t(chunk.size())))
        out.insert(out.end(), chunk.begin(), chunk.begin() + got);
    return out;
}
} // namespace

TEST_F(TwoChannels, aLaterChannelSoundsFromItsOffsetAfterASeek)
{
    auto m = mix();
    m->seek(1.0);
    const std::vector<float> s = renderAll(*m);
    // From 1.0 to the end at 4.0.
    ASSERT_EQ(int64_t(s.size()), 3 * kRate);
    EXPECT_NEAR(meanOf(s, 0.05, 0.45), 0.25, 0.002);
    // "them" joins half a second in, to within a tenth of a millisecond.
    EXPECT_NEAR(stepAt(s, 0, 0.25f, 0.75f), kRate / 2, 5);
    EXPECT_NEAR(meanOf(s, 0.55, 1.45), 0.75, 0.002);
    EXPECT_NEAR(stepAt(s, kRate, 0.75f, 0.25f), kRate * 3 / 2, 5);
    // Both files have ended: silence up to the timeline's end.
    EXPECT_NEAR(stepAt(s, kRate * 3 / 2 + 100, 0.25f, 0.0f), 2 * kRate, 5);
    EXPECT_NEAR(meanOf(s, 2.05, 3.0), 0.0, 1e-4);
}

TEST_F(TwoChannels, seeksLandOnTheSameSamplesAsPlayingThrough)
{
    auto m = mix();
    const std::vector<float> whole = renderAll(*m);
    ASSERT_EQ(int64_t(whole.size()), 4 * kRate);
    for (double at : {2.2, 0.3, 1.5, 2.6}) {
        m->seek(at);
        std::vector<float> part(4800);
        ASSERT_EQ(m->render(part.data(), 4800), 4800) << at;
        const auto start = size_t(std::llround(at * kRate));
        // Away from the files' edges, where decoding restarts with fresh filter state.
        for (size_t i = 200; i < part.size(); ++i)
            ASSERT_NEAR(part[i], whole[start + i], 1e-3) << at << " +" << i;
    }
}

TEST_F(TwoChannels, theTimelineEndsAtItsLengthWhateverTheFilesHold)
{
    // Shorter than "me": cut at 2 s; a seek past the end renders nothing.
    auto shorter = mix(2.0);
    EXPECT_EQ(int64_t(renderAll(*shorter).size()), 2 * kRate);
    shorter->seek(7.0);
    float f[16];
    EXPECT_EQ(shorter->render(f, 16), 0);
    // A seek past both files gives silence up to the end.
    auto m = mix();
    m->seek(3.5);
    const std::vector<float> tail = renderAll(*m);
    ASSERT_EQ(int64_t(tail.size()), kRate / 2);
    EXPECT_EQ(*std::max_element(tail.begin(), tail.end()), 0.0f);
}

TEST_F(TwoChannels, theDeviceCountsOnlyWhatTheOutputRead)
{
    TimelineMixDevice device(mix());
    device.restart(2.0);
    EXPECT_DOUBLE_EQ(device.position(), 2.0);
    std::vector<float> stereo;
    std::vector<float> chunk(2 * 4000);
    while (!device.finished()) {
        ASSERT_TRUE(device.waitBuffered(4000, 5000));
        const qint64 got = device.read(
            reinterpret_cast<char*>(chunk.data()), qint64(chunk.size() * sizeof(float)));
        ASSERT_GT(got, 0);
        stereo.insert(stereo.end(), chunk.begin(), chunk.begin() + got / qint64(sizeof(float)));
    }
    EXPECT_DOUBLE_EQ(device.position(), 4.0);
    ASSERT_EQ(int64_t(stereo.size()), 2 * 2 * kRate);
    // Both sides carry the mix: 0.75 until "them" ends half a second in.
    EXPECT_NEAR(stereo[2 * 1000], 0.75, 0.002);
    EXPECT_NEAR(stereo[2 * 1000 + 1], 0.75, 0.002);
    EXPECT_NEAR(stereo[2 * 30000], 0.25, 0.002);
    EXPECT_EQ(device.read(reinterpret_cast<char*>(chunk.data()), 64), 0);

    // A restart drops what was buffered and starts over from the new place.
    device.restart(1.0);
    ASSERT_TRUE(device.waitBuffered(4000, 5000));
    ASSERT_EQ(device.read(reinterpret_cast<char*>(chunk.data()), 2 * 4000 * sizeof(float)),
        qint64(2 * 4000 * sizeof(float)));
    EXPECT_NEAR(chunk[2 * 3000], 0.25, 0.002);
    EXPECT_DOUBLE_EQ(device.position(), 1.0 + 4000.0 / kRate);
}
