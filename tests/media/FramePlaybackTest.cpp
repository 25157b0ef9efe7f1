#include "NumberedFrames.h"
#include "StartApartClip.h"
#include "media/AudioFileDecoder.h"
#include "media/FrameFeed.h"
#include "media/VideoDecoder.h"
#include "media/VideoFrameReader.h"

extern "C" {
#include <libavutil/cpu.h>
}

#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
constexpr int kFps = test::kNumberedFps;
using test::frameNumber;

// Six seconds of numbered frames.
class Frames : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir;
        ASSERT_TRUE(test::writeClip(path(), test::numberedClip(6)));
    }
    static void TearDownTestSuite() { delete dir; }
    static std::filesystem::path path()
    {
        return std::filesystem::path(dir->path().toStdString()) / "numbered.mp4";
    }
    static QTemporaryDir* dir;
};
QTemporaryDir* Frames::dir = nullptr;

TEST_F(Frames, ExactSeekLandsOnTheFrameShownAtThatTimeInEitherDirection)
{
    auto reader = VideoFrameReader::open(path());
    ASSERT_TRUE(reader);
    EXPECT_NEAR(reader->frameDuration(), 1.0 / kFps, 1e-9);
    struct Case {
        double t;
        int frame;
    };
    // Forwards and backwards, over key frames, inside frames, at both ends and past them.
    const Case cases[] = {{0, 0}, {1.0, 30}, {1.0 + 0.5 / kFps, 30}, {2.0, 60}, {1.99, 59},
        {4.5, 135}, {0.7, 21}, {5.99, 179}, {3.0 + 0.99 / kFps, 90}, {2.0 - 0.2 / kFps, 59},
        {100, 179}, {-1, 0}, {1.0 / kFps, 1}};
    for (const Case& c : cases) {
        const std::optional<VideoFrame> f = reader->frameAt(c.t);
        ASSERT_TRUE(f) << c.t;
        EXPECT_EQ(frameNumber(f->image), c.frame) << "at " << c.t;
        EXPECT_NEAR(f->seconds, double(c.frame) / kFps, 1e-3) << "at " << c.t;
    }
}

TEST_F(Frames, ForwardStepsDecodeOnInsteadOfJumpingBack)
{
    auto reader = VideoFrameReader::open(path());
    ASSERT_TRUE(reader);
    ASSERT_TRUE(reader->frameAt(2.5)); // frame 75, 15 past the key frame at 60
    const long long before = reader->decodedCount();
    // The picture held is served again without decoding.
    ASSERT_TRUE(reader->frameAt(2.5 + 0.4 / kFps));
    EXPECT_EQ(reader->decodedCount(), before);
    // Ten frames on: about ten more decoded, not the fifteen before them again.
    const auto f = reader->frameAt(2.5 + 10.0 / kFps);
    ASSERT_TRUE(f);
    EXPECT_EQ(frameNumber(f->image), 85);
    EXPECT_LE(reader->decodedCount() - before, 11);
    // Past the next key frame it jumps there rather than decoding the rest of this group.
    const long long mid = reader->decodedCount();
    const auto g = reader->frameAt(4.0 + 2.0 / kFps);
    ASSERT_TRUE(g);
    EXPECT_EQ(frameNumber(g->image), 122);
    EXPECT_LE(reader->decodedCount() - mid, 2 + 3 + 2); // to the frame, reorder delay, one ahead
}

TEST_F(Frames, SteppingBackOverPicturesJustShownDecodesNothing)
{
    auto reader = VideoFrameReader::open(path());
    ASSERT_TRUE(reader);
    // Frames 75 to 90 played one after another.
    for (int i = 75; i <= 90; ++i)
        ASSERT_TRUE(reader->frameAt((i + 0.3) / kFps));
    const long long played = reader->decodedCount();
    for (const int frame : {89, 80, 76, 75, 88}) {
        const auto f = reader->frameAt((frame + 0.6) / kFps);
        ASSERT_TRUE(f);
        EXPECT_EQ(frameNumber(f->image), frame);
        EXPECT_NEAR(f->seconds, double(frame) / kFps, 1e-3);
    }
    EXPECT_EQ(reader->decodedCount(), played);
    // Just before the first of them the group is decoded again, and the picture is still the
    // one shown at that time.
    const auto before = reader->frameAt((75 - 0.1) / kFps);
    ASSERT_TRUE(before);
    EXPECT_EQ(frameNumber(before->image), 74);
    EXPECT_GT(reader->decodedCount(), played);
    // Pictures kept at the old size are not handed out at a new one.
    reader->setMaxSize({120, 120});
    const auto small = reader->frameAt(80.5 / kFps);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->image.size(), QSize(120, 48));
    EXPECT_EQ(frameNumber(small->image), 80);
}

TEST_F(Frames, StepsBackAfterASeekDecodeOnlyTheFirstTime)
{
    auto reader = VideoFrameReader::open(path());
    ASSERT_TRUE(reader);
    ASSERT_TRUE(reader->frameAt(100.5 / kFps)); // 40 past the key frame at 60
    // One frame back at a time, as the arrow key steps: the first step decodes the group
    // again and keeps the pictures before its time, so the next ones decode nothing.
    ASSERT_TRUE(reader->frameAt(99.5 / kFps));
    const long long first = reader->decodedCount();
    for (int frame = 98; frame >= 92; --frame) {
        const auto f = reader->frameAt((frame + 0.5) / kFps);
        ASSERT_TRUE(f);
        EXPECT_EQ(frameNumber(f->image), frame);
        EXPECT_NEAR(f->seconds, double(frame) / kFps, 1e-3);
    }
    EXPECT_EQ(reader->decodedCount(), first);
    // A long jump back keeps nothing extra: past what is kept it decodes again.
    const auto far = reader->frameAt(70.5 / kFps);
    ASSERT_TRUE(far);
    EXPECT_EQ(frameNumber(far->image), 70);
    EXPECT_GT(reader->decodedCount(), first);
}

TEST_F(Frames, ASeekDeepIntoAGroupPassesOverFramesNothingNeeds)
{
    auto reader = VideoFrameReader::open(path());
    ASSERT_TRUE(reader);
    // 57 frames after the key frame at 60; the B-frames that are not references among
    // them are skipped, not decoded.
    const auto f = reader->frameAt(3.9);
    ASSERT_TRUE(f);
    EXPECT_EQ(frameNumber(f->image), 117);
    EXPECT_LT(reader->decodedCount(), 50);
}

// The luma and chroma bytes of the picture shown at `seconds`, decoded from the key frame
// before it, and how many packets were left out on the way.
std::pair<std::vector<uint8_t>, long long> pictureBytes(
    const std::filesystem::path& file, double seconds, bool skipping)
{
    auto decoder = VideoDecoder::open(file);
    if (!decoder)
        return {};
    if (skipping)
        decoder->skipUnreferencedBefore(seconds - 2.0 / kFps);
    decoder->seek(seconds);
    while (AVFrame* f = decoder->next()) {
        if (decoder->seconds(f) < seconds - 1e-3)
            continue;
        std::vector<uint8_t> bytes;
        for (int plane = 0; plane < 3; ++plane) {
            const int rows = plane ? (f->height + 1) / 2 : f->height;
            const int width = plane ? (f->width + 1) / 2 : f->width;
            for (int y = 0; y < rows; ++y) {
                const uint8_t* row = f->data[plane] + y * f->linesize[plane];
                bytes.insert(bytes.end(), row, row + width);
            }
        }
        return {bytes, decoder->passedOver()};
    }
    return {};
}

TEST_F(Frames, PacketsNothingRefersToStayOutOfTheDecoderAndTheSeekStaysExact)
{
    // Deep into the second group, at its end, and on a picture right after its key frame.
    for (const double t : {3.9, 59.0 / kFps, 61.0 / kFps}) {
        const auto [full, none] = pictureBytes(path(), t, false);
        const auto [skipped, passed] = pictureBytes(path(), t, true);
        ASSERT_FALSE(full.empty()) << t;
        EXPECT_EQ(none, 0) << t;
        EXPECT_TRUE(skipped == full) << "the picture at " << t << " differs";
        if (t > 3) {
            EXPECT_GT(passed, 10) << t;
        }
    }
}

TEST(H264Units, OnlyUnitsWhoseSlicesNothingRefersToAreDisposableAndSlicesAreCounted)
{
    // Header bytes: 0x01 a slice nothing refers to, 0x21/0x41 slices others refer to, 0x65
    // a key frame's slice, 0x06 SEI, 0x09 an access unit delimiter.
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int lengthSize;
        bool disposable;
        int slices;
    };
    const Case cases[] = {
        {"unreferenced slice", {0, 0, 0, 3, 0x01, 0xaa, 0xbb}, 4, true, 1},
        {"SEI, then unreferenced slice", {0, 0, 0, 2, 0x06, 0x05, 0, 0, 0, 2, 0x01, 0x88}, 4, true,
            1},
        {"referenced slice", {0, 0, 0, 2, 0x41, 0x9a}, 4, false, 1},
        {"unreferenced, then referenced slice", {0, 0, 0, 2, 0x01, 0x9a, 0, 0, 0, 2, 0x21, 0x9a}, 4,
            false, 2},
        {"key frame", {0, 0, 0, 2, 0x65, 0x88}, 4, false, 1},
        {"key frame in two slices", {0, 0, 0, 2, 0x65, 0x88, 0, 0, 0, 2, 0x65, 0x99}, 4, false, 2},
        {"SEI only", {0, 0, 0, 2, 0x06, 0x05}, 4, false, 0},
        {"two-byte lengths", {0, 2, 0x01, 0x9a}, 2, true, 1},
        {"one-byte lengths, referenced second", {2, 0x01, 0x9a, 2, 0x41, 0x9a}, 1, false, 2},
        {"length past the end", {0, 0, 0, 9, 0x01, 0x9a}, 4, false, 0},
        {"zero length", {0, 0, 0, 0}, 4, false, 0},
        {"cut inside a length", {0, 0, 0, 2, 0x01, 0x9a, 0, 0}, 4, false, 0},
        {"start codes, unreferenced", {0, 0, 0, 1, 0x09, 0xf0, 0, 0, 1, 0x01, 0x9a}, 0, true, 1},
        {"start codes, referenced second", {0, 0, 1, 0x01, 0x9a, 0, 0, 1, 0x41, 0x9a}, 0, false, 2},
        {"no start code", {0x01, 0x9a, 0x9a, 0x9a}, 0, false, 0},
        {"unknown length size", {0, 0, 2, 0x01, 0x9a}, 3, false, 0},
        {"empty", {}, 4, false, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(h264Disposable(c.bytes.data(), int(c.bytes.size()), c.lengthSize), c.disposable)
            << c.name;
        EXPECT_EQ(h264SliceCount(c.bytes.data(), int(c.bytes.size()), c.lengthSize), c.slices)
            << c.name;
    }
}

// Every picture a decoder gives, each reduced to a checksum of its three planes.
std::vector<uint64_t> pictureSums(VideoDecoder& decoder)
{
    std::vector<uint64_t> sums;
    while (const AVFrame* f = decoder.next()) {
        uint64_t sum = 1469598103934665603ull;
        for (int plane = 0; plane < 3; ++plane) {
            const int shift = plane ? 1 : 0;
            for (int y = 0; y < f->height >> shift; ++y) {
                const uint8_t* row = f->data[plane] + y * f->linesize[plane];
                for (int x = 0; x < f->width >> shift; ++x)
                    sum = (sum ^ row[x]) * 1099511628211ull;
            }
        }
        sums.push_back(sum);
    }
    return sums;
}

TEST(SlicedDecoding, ThreadsShareSlicesOnlyWhereThePicturesHaveEnoughAndDecodeTheSamePictures)
{
    QTemporaryDir dir;
    const int cores = av_cpu_count();
    struct Case {
        const char* name;
        int slices;
        bool shared;
    };
    const Case cases[] = {
        {"slices for a quarter of the cores", std::clamp((cores + 3) / 4, 2, 16), true},
        {"one slice", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path file
            = std::filesystem::path(dir.path().toStdString()) / (std::to_string(c.slices) + ".mp4");
        ASSERT_TRUE(test::writeClip(
            file, {.seconds = 1, .height = 480, .sound = test::Sound::none, .slices = c.slices}));
        auto plain = VideoDecoder::open(file);
        auto sliced = VideoDecoder::open(file, 0, DecodeSharing::slicesWhereCut);
        ASSERT_TRUE(plain && sliced);
        EXPECT_EQ(sliced->codec()->thread_type == FF_THREAD_SLICE, c.shared);
        const std::vector<uint64_t> expected = pictureSums(*plain);
        EXPECT_EQ(expected.size(), 30u);
        EXPECT_EQ(pictureSums(*sliced), expected);
    }
}

TEST_F(Frames, WarmingUpTheDecoderLeavesEveryPictureWhereItWas)
{
    auto reader = VideoFrameReader::open(path());
    ASSERT_TRUE(reader);
    ASSERT_EQ(frameNumber(reader->frameAt(1.0)->image), 30);
    const long long decoded = reader->decodedCount();
    reader->warmUp();
    EXPECT_EQ(reader->decodedCount(), decoded);
    EXPECT_EQ(frameNumber(reader->frameAt(1.0)->image), 30);
    EXPECT_EQ(reader->decodedCount(), decoded);
    // The decoder ran ahead while warming up; the next pictures are still the right ones.
    EXPECT_EQ(frameNumber(reader->frameAt(1.0 + 1.0 / kFps)->image), 31);
    EXPECT_EQ(frameNumber(reader->frameAt(1.1)->image), 33);
    EXPECT_EQ(frameNumber(reader->frameAt(0.5)->image), 15);
    EXPECT_EQ(frameNumber(reader->frameAt(2.5)->image), 75);
}

TEST_F(Frames, AWarmUpCutShortByARequestIsNotTriedAgain)
{
    auto reader = VideoFrameReader::open(path());
    ASSERT_TRUE(reader);
    ASSERT_EQ(frameNumber(reader->frameAt(1.0)->image), 30);
    int asked = 0;
    reader->warmUp([&] { return ++asked > 3; });
    EXPECT_EQ(frameNumber(reader->frameAt(1.1)->image), 33);
    // Tried again, it would throw away where the decoder stands each time.
    reader->warmUp();
    const long long decoded = reader->decodedCount();
    EXPECT_EQ(frameNumber(reader->frameAt(1.1 + 1.0 / kFps)->image), 34);
    EXPECT_LE(reader->decodedCount() - decoded, 2);
}

TEST_F(Frames, PlayingOnRightAfterOpeningDecodesEachPictureOnce)
{
    FrameFeed feed(VideoFrameReader::open(path()));
    ASSERT_TRUE(feed.waitServed(feed.request(0), 5000));
    for (int i = 1; i <= 40; ++i)
        ASSERT_TRUE(feed.waitServed(feed.request(double(i) / kFps), 5000));
    EXPECT_EQ(frameNumber(feed.latest().image), 40);
    // The 40 pictures, the reorder delay and one ahead, and at most one fresh start.
    EXPECT_LE(feed.decodedCount(), 40 + 5 + 40);
}

TEST_F(Frames, PicturesFitTheStageSize)
{
    auto reader = VideoFrameReader::open(path());
    ASSERT_TRUE(reader);
    reader->setMaxSize({120, 120});
    const auto f = reader->frameAt(1.0);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->image.size(), QSize(120, 48));
    EXPECT_EQ(frameNumber(f->image), 30);
}

TEST(FrameReader, AFileThatIsNoMovieGivesNoReader)
{
    QTemporaryDir dir;
    const auto junk = std::filesystem::path(dir.path().toStdString()) / "junk.mp4";
    FILE* f = std::fopen(junk.c_str(), "w");
    std::fputs("not a movie", f);
    std::fclose(f);
    EXPECT_FALSE(VideoFrameReader::open(junk));
    EXPECT_FALSE(VideoFrameReader::open("/nonexistent/movie.mp4"));
}

// A renderer that the test can hold on the decode thread, and that counts its calls.
struct GatedRender {
    std::mutex lock;
    std::condition_variable opened;
    std::condition_variable called;
    bool gate = true;
    std::atomic<int> calls = 0;

    FrameFeed::Render render()
    {
        return [this](const QImage& source, double, QSize) {
            std::unique_lock guard(lock);
            ++calls;
            called.notify_all();
            opened.wait(guard, [&] { return gate; });
            return source;
        };
    }
    // Waits until the renderer has been called `count` times in all.
    bool waitCalls(int count)
    {
        std::unique_lock guard(lock);
        return called.wait_for(guard, std::chrono::seconds(10), [&] { return calls >= count; });
    }
    void close()
    {
        std::lock_guard guard(lock);
        gate = false;
    }
    void open()
    {
        {
            std::lock_guard guard(lock);
            gate = true;
        }
        opened.notify_all();
    }
};

TEST_F(Frames, RequestsWhileBusyCollapseIntoTheNewest)
{
    GatedRender gated;
    FrameFeed feed(VideoFrameReader::open(path()), gated.render());
    gated.close();
    feed.request(0);
    ASSERT_TRUE(gated.waitCalls(1));
    ASSERT_EQ(gated.calls, 1);
    // While the first picture is held in the renderer, a second of playback is asked for.
    quint64 last = 0;
    for (int i = 1; i <= 30; ++i)
        last = feed.request(double(i) / kFps);
    gated.open();
    ASSERT_TRUE(feed.waitServed(last, 5000));
    EXPECT_EQ(gated.calls, 2);
    EXPECT_EQ(frameNumber(feed.latest().image), 30);
    EXPECT_DOUBLE_EQ(feed.latest().requested, 1.0);
}

TEST_F(Frames, RedrawRendersTheHeldPictureWithoutDecoding)
{
    std::atomic<int> calls = 0;
    FrameFeed feed(VideoFrameReader::open(path()), [&](const QImage& source, double, QSize) {
        ++calls;
        return source;
    });
    ASSERT_TRUE(feed.waitServed(feed.request(2.2), 5000));
    const long long decoded = feed.decodedCount();
    ASSERT_EQ(calls, 1);
    ASSERT_TRUE(feed.waitServed(feed.redraw(), 5000));
    // The same time again, as a paused player re-seeks, also decodes nothing.
    ASSERT_TRUE(feed.waitServed(feed.request(2.2), 5000));
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(feed.decodedCount(), decoded);
    EXPECT_EQ(frameNumber(feed.latest().image), 66);
}

} // namespace

namespace
{
// Seconds from where reading began until the sound first gets loud; -1 when it never does.
double untilLoud(AudioFileDecoder& sound, int rate)
{
    std::vector<float> s(size_t(rate) * 3);
    const int64_t got = sound.read(s.data(), int64_t(s.size()));
    for (int64_t i = 0; i < got; ++i)
        if (std::fabs(s[size_t(i)]) > 0.2f)
            return double(i) / rate;
    return -1;
}

bool white(const std::optional<VideoFrame>& frame)
{
    return frame && qGray(frame->image.pixel(frame->image.rect().center())) > 200;
}
} // namespace

// The editor plays a recording whose picture stream starts after its sound (or the other
// way round) with both on the file's timeline: the white picture shows at 1.0 s, the beep
// sounds at 1.0 s, from the start and after seeks alike, and the lengths run to the end.
TEST(StartApart, PictureAndSoundPlayOnTheFileTimeline)
{
    QTemporaryDir dir;
    for (const auto& [name, late] : {std::pair{"picture late", test::LateStream::picture},
             std::pair{"sound late", test::LateStream::sound},
             std::pair{"sound after a hole", test::LateStream::soundAfterAHole}}) {
        SCOPED_TRACE(name);
        const QString path = dir.filePath(QString(name).replace(' ', '_') + ".mp4");
        ASSERT_TRUE(test::writeStartApartClip(path, late));

        auto reader = VideoFrameReader::open(path.toStdString());
        ASSERT_TRUE(reader);
        EXPECT_NEAR(reader->duration(), 3.0, 1.0 / 30);
        // Before the late picture stream's first picture, that picture shows.
        const std::optional<VideoFrame> first = reader->frameAt(0.05);
        ASSERT_TRUE(first);
        EXPECT_FALSE(white(first));
        EXPECT_FALSE(white(reader->frameAt(0.98)));
        EXPECT_TRUE(white(reader->frameAt(1.001)));
        EXPECT_FALSE(white(reader->frameAt(1.04)));
        EXPECT_TRUE(white(reader->frameAt(1.01)));

        constexpr int kRate = 48000;
        auto sound = AudioFileDecoder::open(path.toStdString(), kRate);
        ASSERT_TRUE(sound);
        EXPECT_NEAR(sound->duration(), 3.0, 0.03);
        EXPECT_NEAR(untilLoud(*sound, kRate), 1.0, 2e-3);
        for (const double at : {0.1, 0.9}) {
            ASSERT_TRUE(sound->seek(at));
            EXPECT_NEAR(untilLoud(*sound, kRate), 1.0 - at, 2e-3) << at;
        }
    }
}
