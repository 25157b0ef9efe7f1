#include "meeting/recorder/MeetingAudioMix.h"

#include "media/AudioFileDecoder.h"
#include "media/SoundFile.h"
#include "meeting/recorder/MeetingAudioFiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

namespace
{
void writeTone(const QString& path, double hz, double seconds, float amplitude)
{
    std::vector<float> s(size_t(seconds * 24000));
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = amplitude * float(std::sin(2 * M_PI * hz * double(i) / 24000));
    auto writer = CafWriter::create(path.toStdString(), 24000);
    ASSERT_TRUE(writer);
    writer->write(s.data(), int64_t(s.size()));
}

std::vector<float> decode(const QString& path)
{
    auto decoder = AudioFileDecoder::open(path.toStdString(), 24000);
    std::vector<float> all;
    if (!decoder)
        return all;
    std::vector<float> block(32768);
    for (int64_t got; (got = decoder->read(block.data(), 32768)) > 0;)
        all.insert(all.end(), block.begin(), block.begin() + got);
    return all;
}

double rms(const std::vector<float>& s, double from, double to)
{
    double sum = 0;
    const size_t a = size_t(from * 24000), b = std::min(s.size(), size_t(to * 24000));
    for (size_t i = a; i < b; ++i)
        sum += double(s[i]) * s[i];
    return b > a ? std::sqrt(sum / double(b - a)) : 0;
}

double probedSeconds(const QString& path)
{
    QProcess probe;
    probe.start("ffprobe",
        {"-v", "error", "-show_entries", "format=duration", "-of",
            "default=noprint_wrappers=1:nokey=1", path});
    probe.waitForFinished();
    bool ok = false;
    const double seconds = probe.readAllStandardOutput().trimmed().toDouble(&ok);
    return ok ? seconds : -1;
}

class MeetingAudioMixTest : public ::testing::Test
{
protected:
    QString folder() const { return dir.path() + "/meeting"; }
    QString work() const { return dir.path() + "/work"; }
    QString destination() const { return dir.path() + "/exported.m4a"; }
    void SetUp() override { QDir().mkpath(folder()); }

    QTemporaryDir dir;
    Meeting meeting;
};
} // namespace

TEST_F(MeetingAudioMixTest, ChannelsStartAtTheirOffsetsInAFileOfTheWholeLength)
{
    writeTone(folder() + "/me.caf", 440, 2.0, 0.5f);
    writeTone(folder() + "/them.caf", 1000, 1.0, 0.5f);
    // One channel already finalised, the other not: both are used.
    MeetingAudioFiles::finalize(folder());
    writeTone(folder() + "/them.caf", 1000, 1.0, 0.5f);
    ASSERT_TRUE(QFile::exists(folder() + "/me.m4a"));
    meeting.audioOffsets = {{"me", 0.0}, {"them", 2.5}};

    ASSERT_TRUE(MeetingAudioMix::exportTo(meeting, folder(), work(), destination()));
    EXPECT_NEAR(probedSeconds(destination()), 3.5, 0.06);
    EXPECT_TRUE(QFile::exists(
        work() + "/" + meeting.id.toString(QUuid::WithoutBraces).toUpper() + "-mix.m4a"));
    const auto mixed = decode(destination());
    const double tone = 0.5 / std::sqrt(2.0);
    EXPECT_NEAR(rms(mixed, 0.1, 1.9), tone, 0.03);
    EXPECT_LT(rms(mixed, 2.1, 2.4), 0.01);
    EXPECT_NEAR(rms(mixed, 2.6, 3.4), tone, 0.03);
}

TEST_F(MeetingAudioMixTest, OverlappingLoudChannelsAreLimitedNotClipped)
{
    writeTone(folder() + "/me.caf", 300, 2.0, 0.8f);
    writeTone(folder() + "/them.caf", 300, 1.0, 0.8f);
    meeting.audioOffsets = {{"them", 0.5}};
    const auto mixed = MeetingAudioMix::mix(meeting, folder(), work());
    ASSERT_TRUE(mixed);
    const auto s = decode(*mixed);
    ASSERT_NEAR(double(s.size()) / 24000, 2.0, 0.05);
    float peak = 0;
    for (size_t i = size_t(0.6 * 24000); i < size_t(1.4 * 24000); ++i)
        peak = std::max(peak, std::fabs(s[i]));
    // The sum reaches 1.6; it is held at 0.9, with room for the codec's ripple.
    EXPECT_GT(peak, 0.85f);
    EXPECT_LT(peak, 0.97f);
    EXPECT_NEAR(rms(s, 1.6, 1.9), 0.8 / std::sqrt(2.0), 0.04);
}

TEST_F(MeetingAudioMixTest, OnlyTheChannelsThatCanBeReadAreMixed)
{
    QFile old(destination());
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("an earlier export");
    old.close();
    EXPECT_FALSE(MeetingAudioMix::exportTo(meeting, folder(), work(), destination()));
    EXPECT_EQ(QFileInfo(destination()).size(), 17); // left as it was

    QFile broken(folder() + "/them.caf");
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not audio");
    broken.close();
    EXPECT_FALSE(MeetingAudioMix::exportTo(meeting, folder(), work(), destination()));

    writeTone(folder() + "/me.caf", 440, 1.0, 0.5f);
    ASSERT_TRUE(MeetingAudioMix::exportTo(meeting, folder(), work(), destination()));
    EXPECT_NEAR(probedSeconds(destination()), 1.0, 0.06);
    // Exported again after the recording grew: both the mix and the export are replaced.
    writeTone(folder() + "/me.caf", 440, 2.0, 0.5f);
    ASSERT_TRUE(MeetingAudioMix::exportTo(meeting, folder(), work(), destination()));
    EXPECT_NEAR(probedSeconds(destination()), 2.0, 0.06);
    EXPECT_EQ(QDir(work()).entryList(QDir::Files).size(), 1);
}
