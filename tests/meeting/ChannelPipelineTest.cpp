#include "meeting/recorder/ChannelPipeline.h"

#include "media/SoundFile.h"
#include "meeting/FakeWallClock.h"
#include "meeting/FeedOnlyTranscriber.h"
#include "support/SmallFolder.h"

#include <QScopeGuard>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace
{
struct FedBuffer {
    int64_t frames;
    int rate;
    float peak;
};

class RecordingTranscriber : public FeedOnlyTranscriber
{
public:
    void feed(const AudioBuffer& buffer) override
    {
        float peak = 0;
        for (int64_t i = 0; i < buffer.frames; ++i)
            peak = std::max(peak, std::fabs(buffer.floats()[i]));
        fed.push_back({buffer.frames, buffer.format.sampleRate, peak});
    }
    std::vector<FedBuffer> fed;
};

AudioBuffer constant(int64_t frames, float value, int rate = 48000)
{
    return AudioBuffer::monoFloat(rate, std::vector<float>(size_t(frames), value));
}

class ChannelPipelineTest : public ::testing::Test
{
protected:
    std::filesystem::path file() const { return dir.path().toStdString() + "/me.caf"; }
    ChannelPipeline& pipeline()
    {
        if (!pipeline_) {
            pipeline_ = std::make_unique<ChannelPipeline>(MeetingChannel::me, clock, file(), wall);
            pipeline_->setTranscriber(transcriber);
            pipeline_->setOnLevel([this](float level) { levels.push_back(level); });
        }
        return *pipeline_;
    }
    void append(AudioBuffer buffer)
    {
        pipeline().submit(std::move(buffer));
        pipeline().waitIdle();
    }
    // The frames fed since the last call, buffer by buffer.
    std::vector<int64_t> takeFed()
    {
        std::vector<int64_t> frames;
        for (const auto& b : transcriber->fed)
            frames.push_back(b.frames);
        transcriber->fed.clear();
        return frames;
    }
    std::vector<float> fileSamples() { return samplesOf(file()); }
    static std::vector<float> samplesOf(const std::filesystem::path& path)
    {
        auto reader = SoundFileReader::open(path);
        if (!reader)
            return {};
        std::vector<float> all(size_t(reader->frames()));
        reader->read(all.data(), int64_t(all.size()));
        return all;
    }

    // Buffers of 0.1 s of sound, each as its time comes.
    void feed(ChannelPipeline& pipeline, int buffers)
    {
        for (int i = 0; i < buffers; ++i) {
            wall->advance(0.1);
            pipeline.submit(constant(4800, 0.5f));
        }
    }
    using Stretches = std::vector<std::pair<double, double>>;
    // The one stretch told lost: from the file's start, `seconds` long.
    static void expectLostFromTheStart(
        const Stretches& lost, const ChannelPipeline& pipeline, double seconds)
    {
        ASSERT_EQ(lost.size(), 1u);
        ASSERT_TRUE(pipeline.startOffset());
        EXPECT_NEAR(lost[0].first, *pipeline.startOffset(), 0.01);
        EXPECT_NEAR(lost[0].second, *pipeline.startOffset() + seconds, 0.01);
    }

    QTemporaryDir dir;
    std::shared_ptr<FakeWallClock> wall = std::make_shared<FakeWallClock>();
    std::shared_ptr<MeetingClock> clock = std::make_shared<MeetingClock>(wall);
    std::shared_ptr<RecordingTranscriber> transcriber = std::make_shared<RecordingTranscriber>();
    std::vector<float> levels;
    std::unique_ptr<ChannelPipeline> pipeline_;
};
} // namespace

TEST_F(ChannelPipelineTest, AudioBeforeTheClockStartsOrWhilePausedIsDroppedWithoutTrace)
{
    append(constant(4800, 0.5f));
    EXPECT_FALSE(pipeline().startOffset());
    EXPECT_EQ(pipeline().framesFed(), 0);
    EXPECT_FALSE(std::filesystem::exists(file()));

    clock->start();
    wall->advance(2.0);
    append(constant(4800, 0.5f)); // began 0.1 s ago
    ASSERT_TRUE(pipeline().startOffset());
    EXPECT_DOUBLE_EQ(*pipeline().startOffset(), 1.9);

    pipeline().setPaused(true);
    append(constant(4800, 0.5f));
    pipeline().setPaused(false);
    clock->pause();
    append(constant(4800, 0.5f));
    EXPECT_EQ(pipeline().framesFed(), 4800);

    // The clock stood still through the pause: nothing to fill.
    wall->advance(30);
    clock->resume();
    wall->advance(0.1);
    append(constant(4800, 0.5f));
    EXPECT_EQ(takeFed(), (std::vector<int64_t>{4800, 4800}));
}

TEST_F(ChannelPipelineTest, FirstBufferNearTheStartBeginsTheFileAtZero)
{
    clock->start();
    wall->advance(0.05);
    append(constant(4800, 0.5f));
    EXPECT_EQ(pipeline().startOffset(), 0.0);
}

TEST_F(ChannelPipelineTest, GapsLongerThanFourTenthsOfASecondAreFilledWithSilence)
{
    struct Case {
        double pause;
        std::vector<int64_t> fed;
    };
    const Case cases[] = {
        {0.3, {4800}},
        {0.4, {4800}},
        {2.5, {48000, 48000, 24000, 4800}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pause);
        pipeline_.reset();
        std::filesystem::remove(file());
        clock->start();
        wall->advance(1.0);
        append(constant(4800, 0.5f));
        takeFed();
        wall->advance(0.1 + c.pause);
        append(constant(4800, 0.5f));
        EXPECT_EQ(takeFed(), c.fed);
        const double fileSeconds = double(fileSamples().size()) / 24000;
        EXPECT_NEAR(fileSeconds, double(pipeline().framesFed()) / 48000, 0.005);
    }
}

TEST_F(ChannelPipelineTest, SilentCaptureCatchesUpSixHundredSecondsPerBuffer)
{
    clock->start();
    wall->advance(1.0);
    append(constant(4800, 0.5f));
    // The capture delivered nothing for 11 minutes: more than one buffer catches up.
    wall->advance(11 * 60 + 0.1);
    append(constant(4800, 0.5f));
    EXPECT_EQ(pipeline().framesFed(), 4800 + 600 * 48000 + 4800);
    wall->advance(0.1);
    append(constant(4800, 0.5f));
    // Now the file is where the clock is: (1.0 + 660.1 + 0.1 − 0.9) s.
    EXPECT_NEAR(double(pipeline().framesFed()), 660.3 * 48000, 1);
    const auto samples = fileSamples();
    EXPECT_NEAR(double(samples.size()), 660.3 * 24000, 64);
    EXPECT_EQ(samples[size_t(100.0 * 24000)], 0.0f); // the filled stretch is silence
    EXPECT_NEAR(samples[samples.size() - 1200], 0.5f, 0.001f);
}

TEST_F(ChannelPipelineTest, OtherRatesAreConvertedAndAFormatChangeGetsANewConverter)
{
    clock->start();
    wall->advance(0.5);
    for (int i = 0; i < 10; ++i) {
        wall->advance(0.1);
        append(constant(4410, 0.25f, 44100));
    }
    for (int i = 0; i < 10; ++i) {
        wall->advance(0.1);
        append(constant(1600, 0.25f, 16000));
    }
    for (const auto& b : transcriber->fed)
        EXPECT_EQ(b.rate, 48000);
    EXPECT_NEAR(double(pipeline().framesFed()), 2.0 * 48000, 200);
    const auto samples = fileSamples();
    EXPECT_NEAR(double(samples.size()), 2.0 * 24000, 200);
    EXPECT_NEAR(samples[size_t(1.5 * 24000)], 0.25f, 0.001f); // in the 16 kHz stretch
}

TEST_F(ChannelPipelineTest, MutedChannelWritesFeedsAndMetersSilence)
{
    clock->start();
    wall->advance(0.1);
    append(constant(4800, 0.5f));
    pipeline().setMuted(true);
    wall->advance(0.1);
    append(constant(4800, 0.5f));
    ASSERT_EQ(transcriber->fed.size(), 2u);
    EXPECT_GT(transcriber->fed[0].peak, 0.4f);
    EXPECT_EQ(transcriber->fed[1].peak, 0.0f);
    ASSERT_EQ(levels.size(), 2u);
    EXPECT_EQ(levels[1], 0.0f);
    const auto samples = fileSamples();
    ASSERT_GT(samples.size(), 4000u);
    EXPECT_NEAR(samples[1200], 0.5f, 0.001f);
    EXPECT_EQ(*std::max_element(samples.end() - 2000, samples.end()), 0.0f);
}

TEST_F(ChannelPipelineTest, LevelIsTheLoudestSinceTheLastReportOnADecibelScale)
{
    clock->start();
    struct Step {
        double wait;
        float rms; // of a constant buffer
    };
    // −40 dBFS is a third of the scale from −55 to −10; reports come at most every 0.06 s.
    const Step steps[] = {{0.1, 0.01f}, {0.03, 0.5f}, {0.05, 0.0001f}, {0.1, 0.0f}};
    for (const auto& s : steps) {
        wall->advance(s.wait);
        append(constant(4800, s.rms));
    }
    ASSERT_EQ(levels.size(), 3u);
    EXPECT_NEAR(levels[0], 1.0 / 3.0, 1e-4);
    EXPECT_EQ(levels[1], 1.0f); // −6 dBFS, held over the report that came too soon
    EXPECT_EQ(levels[2], 0.0f);
}

TEST_F(ChannelPipelineTest, TranscriberHearsQuietSpeakersLouder)
{
    struct Case {
        float peak;
        float fedPeak;
    };
    // The gain is 0.45 ÷ the speech peak, at most 8, and none at or below 1.05.
    const Case cases[] = {{0.9f, 0.9f}, {0.05f, 0.4f}, {0.3f, 0.45f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.peak);
        pipeline_.reset();
        transcriber->fed.clear();
        clock->start();
        wall->advance(0.1);
        append(constant(4800, c.peak));
        ASSERT_EQ(transcriber->fed.size(), 1u);
        EXPECT_NEAR(transcriber->fed[0].peak, c.fedPeak, 1e-5);
    }
    // The file keeps the level as captured.
    EXPECT_NEAR(fileSamples()[1000], 0.3f, 0.001f);
}

TEST_F(ChannelPipelineTest, LateBufferAfterClosingLeavesTheFileAlone)
{
    clock->start();
    for (int i = 0; i < 5; ++i) {
        wall->advance(0.1);
        append(constant(4800, 0.5f));
    }
    pipeline().close();
    const auto written = fileSamples().size();
    ASSERT_GT(written, 10000u);
    wall->advance(0.1);
    append(constant(4800, 0.5f)); // the clock still runs
    EXPECT_EQ(fileSamples().size(), written);
    EXPECT_EQ(pipeline().framesFed(), 5 * 4800);
}

TEST_F(ChannelPipelineTest, FullQueueDropsInsteadOfGrowing)
{
    // A transcriber that holds the pipeline's thread until the test lets it go.
    struct Stuck : FeedOnlyTranscriber {
        std::shared_future<void> release;
        void feed(const AudioBuffer&) override { release.wait(); }
    };
    std::promise<void> release;
    auto stuck = std::make_shared<Stuck>();
    stuck->release = release.get_future().share();
    ChannelPipeline p(MeetingChannel::them, clock, dir.path().toStdString() + "/them.caf", wall, 4);
    p.setTranscriber(stuck);
    clock->start();
    wall->advance(0.1);
    int accepted = 0;
    for (int i = 0; i < 20; ++i)
        accepted += p.submit(constant(480, 0.1f)) ? 1 : 0;
    // One may already be taken off the queue by the thread.
    EXPECT_GE(accepted, 4);
    EXPECT_LE(accepted, 5);
    release.set_value();
    p.waitIdle();
    EXPECT_EQ(p.framesFed(), accepted * 480);
}

TEST_F(ChannelPipelineTest, DestroyingFinishesWhatIsQueuedFirst)
{
    // Holds the pipeline's thread on the first buffer, so that the others are still
    // queued when the pipeline goes.
    struct Held : FeedOnlyTranscriber {
        std::shared_future<void> release;
        std::atomic<int64_t> frames{0};
        void feed(const AudioBuffer& buffer) override
        {
            release.wait();
            frames += buffer.frames;
        }
    };
    std::promise<void> release;
    auto held = std::make_shared<Held>();
    held->release = release.get_future().share();
    auto p = std::make_unique<ChannelPipeline>(MeetingChannel::them, clock, file(), wall);
    p->setTranscriber(held);
    clock->start();
    wall->advance(0.5);
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(p->submit(constant(4800, 0.5f)));
    bool done = false;
    p->whenQueueDone([&] { done = true; });
    release.set_value();
    p.reset();
    EXPECT_EQ(held->frames.load(), 5 * 4800);
    EXPECT_TRUE(done);
    EXPECT_GT(fileSamples().size(), 0u);
}

// A channel file that cannot be made (a full disk, a folder gone) is reported once; the
// engine still hears the sound, and the file is made once it can be.
TEST_F(ChannelPipelineTest, AFileThatCannotBeWrittenIsReportedOnceAndTriedAgain)
{
    const std::filesystem::path folder = dir.path().toStdString() + "/gone";
    const std::filesystem::path path = folder / "me.caf";
    ChannelPipeline pipeline(MeetingChannel::me, clock, path, wall);
    std::atomic<int> failures{0};
    pipeline.setTranscriber(transcriber);
    pipeline.setOnWriteFailed([&failures] { ++failures; });
    clock->start();
    for (int i = 0; i < 3; ++i) {
        wall->advance(0.1);
        pipeline.submit(constant(4800, 0.5f));
    }
    pipeline.waitIdle();
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(takeFed().size(), 3u);

    std::filesystem::create_directory(folder);
    wall->advance(0.1);
    pipeline.submit(constant(4800, 0.5f));
    pipeline.close();
    pipeline.waitIdle();
    EXPECT_EQ(failures, 1);
    // The sound of the buffers that came while the file could not be made was held and
    // is in the file, ahead of the last buffer's.
    const std::vector<float> samples = samplesOf(path);
    EXPECT_NEAR(double(samples.size()), 4 * 2400, 64);
    EXPECT_GT(std::count_if(samples.begin(), samples.end(), [](float s) { return s > 0.4f; }),
        int64_t(3.5 * 2400));
}

// Held longer than the hold allows: the oldest sound gives way, the file gets silence in
// its place so that the rest keeps its time, and the stretch is told once.
TEST_F(ChannelPipelineTest, SoundBeyondTheHoldBecomesSilenceAndIsTold)
{
    const std::filesystem::path folder = dir.path().toStdString() + "/full";
    const std::filesystem::path path = folder / "me.caf";
    ChannelPipeline pipeline(MeetingChannel::me, clock, path, wall,
        ChannelPipeline::defaultQueueLimit, /*holdSeconds=*/0.2);
    Stretches lost;
    pipeline.setOnSoundLost([&lost](double from, double to) { lost.emplace_back(from, to); });
    clock->start();
    // Half a second while nothing can be written: the last 0.2 s of it is held.
    feed(pipeline, 5);
    pipeline.waitIdle();
    EXPECT_TRUE(lost.empty()) << "told before the stretch had ended";

    std::filesystem::create_directory(folder);
    feed(pipeline, 1);
    pipeline.close();
    pipeline.waitIdle();
    expectLostFromTheStart(lost, pipeline, 0.3);
    const std::vector<float> samples = samplesOf(path);
    ASSERT_NEAR(double(samples.size()), 6 * 2400, 64);
    // Silence where the sound was dropped, the sound from there on (give or take the
    // converter's few frames of delay).
    EXPECT_TRUE(std::all_of(
        samples.begin(), samples.begin() + 3 * 2400 - 64, [](float s) { return s == 0; }));
    EXPECT_GT(
        std::count_if(samples.begin() + 3 * 2400, samples.end(), [](float s) { return s > 0.4f; }),
        int64_t(2.5 * 2400));
}

// Still no room when the channel closes: the close waits for room with what it held, and
// writes it once there is some. Nothing is told lost, and the file is private throughout.
TEST_F(ChannelPipelineTest, SoundStillHeldAtTheCloseIsWrittenOnceThereIsRoom)
{
    const std::filesystem::path folder = dir.path().toStdString() + "/gone";
    const std::filesystem::path path = folder / "me.caf";
    auto pipeline = std::make_unique<ChannelPipeline>(MeetingChannel::me, clock, path, wall);
    Stretches lost;
    pipeline->setOnSoundLost([&lost](double from, double to) { lost.emplace_back(from, to); });
    clock->start();
    feed(*pipeline, 3);
    pipeline->close();
    std::promise<void> closed;
    pipeline->whenQueueDone([&closed] { closed.set_value(); });
    auto done = closed.get_future();
    // The close is still waiting: there is no room yet.
    EXPECT_EQ(done.wait_for(std::chrono::milliseconds(2 * ChannelPipeline::kRoomRetryMs)),
        std::future_status::timeout);
    EXPECT_TRUE(pipeline->holdsSoundAfterClose());
    EXPECT_FALSE(std::filesystem::exists(path));

    std::filesystem::create_directory(folder);
    ASSERT_EQ(done.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_FALSE(pipeline->holdsSoundAfterClose());
    pipeline.reset();
    EXPECT_TRUE(lost.empty());
    const std::vector<float> samples = samplesOf(path);
    EXPECT_NEAR(double(samples.size()), 3 * 2400, 64);
    EXPECT_GT(std::count_if(samples.begin(), samples.end(), [](float s) { return s > 0.4f; }),
        int64_t(2.5 * 2400));
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
        std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// The disk fills while the channel records, and room comes back later: the file keeps
// growing where it stopped, with the sound held meanwhile, so that it is as long as what
// was recorded and holds that sound, not the start of the file written over.
TEST_F(ChannelPipelineTest, SoundOfADiskThatFillsWhileRecordingIsWrittenOnceThereIsRoom)
{
    const QString small = dir.path() + QStringLiteral("/small");
    if (const std::optional<QString> why = mountSmallFolderOfKilobytes(small, 512))
        GTEST_SKIP() << why->toStdString();
    const auto unmount = qScopeGuard([&] { unmountSmallFolder(small); });
    // Room for about a second of sound (48 kB a second).
    const QString filler = small + QStringLiteral("/filler");
    ASSERT_TRUE(fill(filler));
    ASSERT_TRUE(QFile::resize(filler, QFileInfo(filler).size() - 48 * 1024));
    const std::filesystem::path path = small.toStdString() + "/me.caf";
    ChannelPipeline pipeline(MeetingChannel::me, clock, path, wall);
    Stretches lost;
    pipeline.setOnSoundLost([&lost](double from, double to) { lost.emplace_back(from, to); });
    std::atomic<int> failures{0};
    pipeline.setOnWriteFailed([&failures] { ++failures; });
    clock->start();
    // A rising ramp, each tenth of a second its own level, each taken up in its time.
    const auto feedRamp = [&](int from, int to) {
        for (int i = from; i < to; ++i) {
            wall->advance(0.1);
            pipeline.submit(constant(4800, 0.02f * float(i + 1)));
            pipeline.waitIdle();
        }
    };
    feedRamp(0, 30);
    pipeline.waitIdle();
    EXPECT_EQ(failures, 1);

    QFile::remove(filler);
    feedRamp(30, 40);
    pipeline.close();
    pipeline.waitIdle();
    EXPECT_TRUE(lost.empty());
    const std::vector<float> samples = samplesOf(path);
    ASSERT_NEAR(double(samples.size()), 40 * 2400, 64);
    // Every tenth of a second is where it was recorded (give or take the converter's few
    // frames of delay at each edge).
    for (int i = 0; i < 40; ++i) {
        const float s = samples[size_t(i * 2400 + 1200)];
        EXPECT_NEAR(s, 0.02f * float(i + 1), 0.002f) << "at " << i * 0.1 << " s";
    }
}

// Given up while it still waits for room (the program quits): the held sound is told
// lost, to the caller too, and no empty file is left.
TEST_F(ChannelPipelineTest, SoundHeldAtTheCloseThatIsGivenUpIsToldAsLost)
{
    const std::filesystem::path path = dir.path().toStdString() + "/gone/me.caf";
    ChannelPipeline pipeline(MeetingChannel::me, clock, path, wall);
    Stretches lost;
    pipeline.setOnSoundLost([&lost](double from, double to) { lost.emplace_back(from, to); });
    clock->start();
    feed(pipeline, 3);
    pipeline.close();
    const std::optional<std::pair<double, double>> given = pipeline.giveUpHeldSound(30000);
    ASSERT_TRUE(given);
    pipeline.waitIdle();
    expectLostFromTheStart(lost, pipeline, 0.3);
    EXPECT_EQ(*given, lost[0]);
    EXPECT_FALSE(std::filesystem::exists(path));
}

// A channel file is the user's alone from the moment it exists, while it is written and
// as it is left, whatever the process's umask.
TEST_F(ChannelPipelineTest, TheChannelFileIsPrivateFromItsCreation)
{
    const mode_t previous = ::umask(022);
    const auto restore = qScopeGuard([previous] { ::umask(previous); });
    // An earlier file of the name, open to all, is replaced by a private one.
    {
        std::ofstream(file()) << "old";
        std::filesystem::permissions(file(), std::filesystem::perms::all);
    }
    const auto mode = [this] {
        return std::filesystem::status(file()).permissions() & std::filesystem::perms::all;
    };
    const auto privateMode
        = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;
    clock->start();
    wall->advance(0.1);
    append(constant(4800, 0.5f));
    EXPECT_EQ(mode(), privateMode) << "while recording";
    pipeline().close();
    pipeline().waitIdle();
    pipeline_.reset();
    EXPECT_EQ(mode(), privateMode) << "as left";
}
