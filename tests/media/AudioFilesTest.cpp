#include "core/DebugLog.h"
#include "media/AacFileWriter.h"
#include "media/AudioFileDecoder.h"
#include "media/Resampler.h"
#include "media/SoundFile.h"

#include <QProcess>
#include <QTemporaryDir>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <thread>
#include <unistd.h>

extern "C" {
#include <libavutil/log.h>
}

namespace
{
std::vector<float> readAll(const std::filesystem::path& path)
{
    auto reader = SoundFileReader::open(path);
    if (!reader)
        return {};
    std::vector<float> all(size_t(reader->frames()));
    all.resize(size_t(std::max<int64_t>(0, reader->read(all.data(), int64_t(all.size())))));
    return all;
}

std::vector<float> tone(double hz, double seconds, int rate, float amplitude)
{
    std::vector<float> s(size_t(seconds * rate));
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = amplitude * float(std::sin(2 * M_PI * hz * double(i) / rate));
    return s;
}

struct Dir {
    QTemporaryDir dir;
    std::filesystem::path operator/(const char* name) const
    {
        return std::filesystem::path(dir.path().toStdString()) / name;
    }
};
} // namespace

TEST(CafWriter, SamplesReadBackExactlyAndFullScaleClips)
{
    Dir dir;
    std::vector<float> samples;
    for (int v = -32768; v < 32768; v += 7)
        samples.push_back(float(v) / 32768.0f);
    {
        auto writer = CafWriter::create(dir / "a.caf", 24000);
        ASSERT_TRUE(writer);
        ASSERT_TRUE(writer->write(samples.data(), 5000));
        ASSERT_TRUE(writer->write(samples.data() + 5000, int64_t(samples.size()) - 5000));
        const float loud[] = {1.5f, -1.5f};
        ASSERT_TRUE(writer->write(loud, 2));
    }
    auto reader = SoundFileReader::open(dir / "a.caf");
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->sampleRate(), 24000);
    const auto back = readAll(dir / "a.caf");
    ASSERT_EQ(back.size(), samples.size() + 2);
    for (size_t i = 0; i < samples.size(); ++i)
        ASSERT_EQ(back[i], samples[i]) << i;
    EXPECT_EQ(back[samples.size()], 32767.0f / 32768.0f);
    EXPECT_EQ(back[samples.size() + 1], -1.0f);
}

TEST(CafWriter, KilledWriterLeavesEverythingUpToItsLastBlock)
{
    Dir dir;
    std::mt19937 random(std::random_device{}());
    for (int round = 0; round < 3; ++round) {
        const auto path = dir / "killed.caf";
        QProcess child;
        child.start(QStringLiteral(VX_CAF_WRITER_CHILD), {QString::fromStdString(path)});
        ASSERT_TRUE(child.waitForStarted());
        const int blocks = std::uniform_int_distribution(2, 40)(random);
        long long reported = 0;
        for (int seen = 0; seen < blocks;) {
            if (!child.canReadLine() && !child.waitForReadyRead(5000))
                FAIL() << "the writer stopped";
            while (child.canReadLine()) {
                reported = child.readLine().trimmed().toLongLong();
                ++seen;
            }
        }
        // Somewhere inside its next blocks.
        std::this_thread::sleep_for(
            std::chrono::microseconds(std::uniform_int_distribution(0, 3000)(random)));
        ::kill(pid_t(child.processId()), SIGKILL);
        child.waitForFinished();
        for (const auto& line : child.readAllStandardOutput().split('\n'))
            if (!line.trimmed().isEmpty())
                reported = line.trimmed().toLongLong();

        const auto back = readAll(path);
        ASSERT_GE(static_cast<long long>(back.size()), reported) << "round " << round;
        for (size_t i = 0; i < back.size(); ++i)
            ASSERT_EQ(back[i], float((long long)i % 2000 - 1000) / 32768.0f) << i;
    }
}

TEST(CafLength, HeaderLeftBehindByACrashIsFoundAndRepaired)
{
    Dir dir;
    const auto path = dir / "stale.caf";
    const auto samples = tone(440, 1, 24000, 0.5f);
    {
        auto writer = CafWriter::create(path, 24000);
        writer->write(samples.data(), int64_t(samples.size()));
    }
    auto length = inspectCaf(path);
    ASSERT_TRUE(length);
    EXPECT_EQ(length->headerFrames, 24000);
    EXPECT_EQ(length->storedFrames, 24000);

    // As left by a writer killed before its first header update: the data size says 0.
    {
        std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
        std::string bytes((std::istreambuf_iterator<char>(f)), {});
        const auto at = bytes.find("data");
        ASSERT_NE(at, std::string::npos);
        f.seekp(std::streamoff(at + 4));
        f.write("\0\0\0\0\0\0\0\0", 8);
    }
    length = inspectCaf(path);
    EXPECT_EQ(length->headerFrames, 0);
    EXPECT_EQ(length->storedFrames, 24000);

    EXPECT_TRUE(readAll(path).empty());
    ASSERT_TRUE(repairCafLength(path));
    EXPECT_EQ(readAll(path).size(), 24000u);
    EXPECT_FALSE(inspectCaf(dir / "missing.caf"));
}

TEST(Resampler, ChangesRateAndMixesChannelsDownKeepingTheStreamContinuous)
{
    // A 440 Hz tone at 44.1 kHz in interleaved stereo 16-bit, converted in pieces.
    const AudioFormat from{SampleType::int16, 44100, 2, true};
    auto resampler = Resampler::create(from, AudioFormat::monoFloat(48000));
    ASSERT_TRUE(resampler);
    const auto left = tone(440, 1, 44100, 0.5f);
    std::vector<float> out;
    for (size_t at = 0; at < left.size(); at += 4410) {
        auto piece = AudioBuffer::zeros(from, 4410);
        auto* s = reinterpret_cast<int16_t*>(piece.planes[0].data());
        for (int i = 0; i < 4410; ++i) {
            s[2 * i] = int16_t(left[at + i] * 32767);
            s[2 * i + 1] = 0; // silent right channel: the average is half the left
        }
        auto converted = resampler->convert(piece, 4410 * 48000 / 44100 + 64);
        ASSERT_TRUE(converted);
        out.insert(out.end(), converted->floats(), converted->floats() + converted->frames);
    }
    EXPECT_NEAR(double(out.size()), 48000, 64);
    const auto expected = tone(440, 1, 48000, 0.25f);
    // Past the filter's delay the output follows the tone; a seam between the pieces
    // would show as a jump.
    double worst = 1;
    for (size_t delay = 0; delay < 64; ++delay) {
        double worstAtDelay = 0;
        for (size_t i = 1000; i + 1000 < out.size(); ++i)
            worstAtDelay = std::max(worstAtDelay, double(std::fabs(out[i] - expected[i + delay])));
        worst = std::min(worst, worstAtDelay);
    }
    EXPECT_LT(worst, 0.01);
}

TEST(AacFile, WrittenToneDecodesAtItsLengthAndLevel)
{
    Dir dir;
    const auto samples = tone(1000, 2.5, 24000, 0.5f);
    std::string error;
    auto writer = AacFileWriter::create(dir / "t.m4a", 24000, 48000, &error);
    ASSERT_TRUE(writer) << error;
    for (size_t at = 0; at < samples.size(); at += 5000)
        ASSERT_TRUE(writer->write(
            samples.data() + at, int64_t(std::min<size_t>(5000, samples.size() - at))));
    ASSERT_TRUE(writer->finish());
    writer.reset();

    auto decoder = AudioFileDecoder::open(dir / "t.m4a", 24000);
    ASSERT_TRUE(decoder);
    EXPECT_NEAR(decoder->duration(), 2.5, 0.05);
    std::vector<float> back(200000);
    const int64_t got = decoder->read(back.data(), int64_t(back.size()));
    EXPECT_NEAR(double(got), 60000, 1200);
    double sum = 0;
    for (int64_t i = 6000; i < 54000; ++i)
        sum += double(back[size_t(i)]) * back[size_t(i)];
    EXPECT_NEAR(std::sqrt(sum / 48000), 0.5 / std::sqrt(2.0), 0.03);

    EXPECT_FALSE(AacFileWriter::create(dir / "no/such/folder/t.m4a", 24000, 48000, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(AudioFileDecoder::open(dir / "missing.m4a", 24000));
}

// Writing a file says nothing on the terminal: the encoder's statistics are dropped and a
// warning lands in the program's log.
TEST(AacFile, FFmpegSpeaksToTheProgramsLogNotTheTerminal)
{
    Dir dir;
    const std::filesystem::path captured = dir / "stderr.txt";
    std::fflush(stderr);
    const int saved = ::dup(2);
    const int into = ::open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(into, 0);
    ::dup2(into, 2);
    ::close(into);
    const auto samples = tone(440, 1.0, 24000, 0.3f);
    std::string error;
    auto writer = AacFileWriter::create(dir / "t.m4a", 24000, 48000, &error);
    const bool written
        = writer && writer->write(samples.data(), int64_t(samples.size())) && writer->finish();
    writer.reset();
    av_log(nullptr, AV_LOG_WARNING, "a warning %d\n", 42);
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    ASSERT_TRUE(written) << error;

    std::ifstream in(captured);
    const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(said, "");
    EXPECT_TRUE(debugLogLines().contains(QStringLiteral("ffmpeg: a warning 42")))
        << debugLogLines().join('\n').toStdString();
}
