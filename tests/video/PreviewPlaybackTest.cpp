#include "NumberedFrames.h"
#include "media/FrameFeed.h"
#include "support/fake/FakeMainQueue.h"
#include "video/PreviewPlayer.h"
#include "video/VideoDoc.h"

#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

namespace
{
constexpr int kFps = test::kNumberedFps;
using test::frameNumber;

// A document on a numbered eight-second clip, played by the real preview player on a
// clock the test moves.
class Preview : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir;
        ASSERT_TRUE(test::writeClip(path().toStdString(), test::numberedClip(8)));
    }
    static void TearDownTestSuite() { delete dir; }
    static QString path() { return dir->path() + "/numbered.mp4"; }
    static QTemporaryDir* dir;

    void SetUp() override
    {
        auto owned = PreviewPlayer::open(path(), queue);
        ASSERT_TRUE(owned);
        player = owned.get();
        doc = std::make_unique<VideoDoc>(path(), std::move(owned), queue);
        player->setRenderer(doc->fx());
        connect();
        doc->setDuration(8);
        doc->assignEnd(8);
        doc->startHistory();
    }

    void connect()
    {
        QObject::connect(player, &MediaPlayer::ticked, [this](double t) { ticks.push_back(t); });
    }

    void cut(SegmentKind kind, double start, double end, double rate = 1)
    {
        Segment s = Segment::make(kind, start, end);
        s.rate = rate;
        auto list = doc->segments();
        list.push_back(s);
        doc->assignSegments(list);
    }

    // Moves the clock in steps of one tick, as the real timer would.
    void run(int ms)
    {
        for (int done = 0; done < ms; done += 4)
            queue.advance(4);
    }

    // The picture on the stage once the decode thread has caught up.
    int shownFrame()
    {
        EXPECT_TRUE(player->feed().waitServed(player->feed().request(player->position()), 5000));
        return frameNumber(player->latestFrame());
    }

    FakeMainQueue queue;
    PreviewPlayer* player = nullptr;
    std::unique_ptr<VideoDoc> doc;
    std::vector<double> ticks;
};
QTemporaryDir* Preview::dir = nullptr;

TEST_F(Preview, TicksSixtyTimesASecondWhilePlayingAndNotAtAllPaused)
{
    player->play(1);
    run(1000);
    EXPECT_EQ(ticks.size(), 60u);
    EXPECT_NEAR(ticks.back(), 1.0, 1e-9);
    player->pause();
    ticks.clear();
    run(1000);
    EXPECT_TRUE(ticks.empty());
    EXPECT_EQ(queue.pending(), 0);
}

TEST_F(Preview, PlaysThroughTheFramesInStepWithTheClock)
{
    doc->seek(1.0);
    doc->togglePlay();
    run(500);
    EXPECT_NEAR(doc->current(), 1.5, 0.02);
    EXPECT_EQ(shownFrame(), int(std::floor(player->position() * kFps + 1e-6)));
}

TEST_F(Preview, APieceAtTwiceTheSpeedPlaysTwiceAsFast)
{
    cut(SegmentKind::speed, 2, 6, 2);
    doc->seek(2.0);
    doc->togglePlay();
    EXPECT_DOUBLE_EQ(player->rate(), 2);
    run(1000);
    EXPECT_NEAR(doc->current(), 4.0, 0.04);
    EXPECT_EQ(shownFrame(), int(std::floor(player->position() * kFps + 1e-6)));
    // Leaving the piece drops back to normal speed.
    run(1000);
    EXPECT_DOUBLE_EQ(player->rate(), 1);
    EXPECT_NEAR(doc->current(), 6.0, 0.06);
}

TEST_F(Preview, PlaybackJumpsOverACut)
{
    cut(SegmentKind::cut, 1, 3);
    doc->seek(0.5);
    doc->togglePlay();
    run(700);
    // Nothing inside the cut was shown past the one tick that found the playhead in it.
    const auto inCut = std::count_if(
        ticks.begin(), ticks.end(), [](double t) { return t > 1.0 + 1.0 / 60 && t < 3.0; });
    EXPECT_EQ(inCut, 0);
    EXPECT_NEAR(doc->current(), 3.2, 0.04);
    EXPECT_GE(shownFrame(), 3 * kFps);
}

TEST_F(Preview, ReachingTheEndPausesAndParksAtTheLastPiece)
{
    doc->assignEnd(2.0);
    doc->seek(1.5);
    doc->togglePlay();
    run(1000);
    EXPECT_FALSE(doc->playing());
    EXPECT_FALSE(player->isPlaying());
    EXPECT_DOUBLE_EQ(doc->current(), 2.0);
    EXPECT_EQ(shownFrame(), 60);
}

TEST_F(Preview, AtThirtyTwoTimesTheSpeedPicturesAreDroppedNotQueued)
{
    cut(SegmentKind::speed, 0, 8, 32);
    doc->togglePlay();
    run(200); // 6.4 s of source, 192 frames
    EXPECT_NEAR(doc->current(), 6.4, 0.1);
    EXPECT_EQ(shownFrame(), int(std::floor(player->position() * kFps + 1e-6)));
    // Fewer pictures decoded than passed, however the requests and the decode thread
    // interleave: passed-over pictures nothing refers to are never decoded, and a
    // request beyond the next key frame jumps there.
    EXPECT_LT(player->feed().decodedCount(), 192);
}

TEST_F(Preview, APausedEditRedrawsFromTheHeldPictureWithoutDecoding)
{
    doc->seek(2.5);
    queue.advance(0);
    const int frame = shownFrame();
    ASSERT_EQ(frame, 75);
    const QImage before = player->latestFrame();
    const long long decoded = player->feed().decodedCount();

    Backdrop backdrop = doc->backdrop();
    backdrop.enabled = true;
    backdrop.padding = 0.2;
    doc->setBackdrop(backdrop);
    queue.advance(0); // the document's queued refresh
    ASSERT_TRUE(player->feed().waitServed(player->feed().redraw(), 5000));

    EXPECT_EQ(player->feed().decodedCount(), decoded);
    EXPECT_FALSE(player->latestFrame() == before);
    // The padding shrinks the picture into the backdrop's middle: its corner is no stripe.
    EXPECT_NE(player->latestFrame().pixel(0, 0), before.pixel(0, 0));
}

TEST_F(Preview, SeeksWhilePlayingRestartTheClockThere)
{
    doc->togglePlay();
    run(200);
    doc->seek(6.0);
    run(500);
    EXPECT_NEAR(doc->current(), 6.5, 0.02);
    doc->seek(1.0);
    run(100);
    EXPECT_NEAR(doc->current(), 1.1, 0.02);
    EXPECT_EQ(shownFrame(), int(std::floor(player->position() * kFps + 1e-6)));
}

// Remembers what the player told its sound.
class FakeSound final : public PlayerSound
{
public:
    struct Start {
        double seconds;
        double rate;
    };
    std::vector<Start> starts;
    int stops = 0;
    float volume = 1;

    void start(double seconds, double rate) override { starts.push_back({seconds, rate}); }
    void stop() override { ++stops; }
    void setVolume(float v) override { volume = v; }
};

TEST(PreviewSound, FollowsThePlayersClockRateAndJumps)
{
    QTemporaryDir dir;
    const QString file = dir.path() + "/numbered.mp4";
    ASSERT_TRUE(test::writeClip(file.toStdString(), test::numberedClip(4)));
    FakeMainQueue queue;
    auto owned = std::make_unique<FakeSound>();
    FakeSound* sound = owned.get();
    auto player = PreviewPlayer::open(file, queue, std::move(owned));
    ASSERT_TRUE(player);

    player->seekExact(1.0);
    EXPECT_TRUE(sound->starts.empty()); // paused: silent
    player->play(2);
    queue.advance(500);
    player->setRate(0.5);
    queue.advance(200);
    player->seekExact(0.25);
    player->setVolume(0.3f);
    player->pause();

    ASSERT_EQ(sound->starts.size(), 3u);
    EXPECT_DOUBLE_EQ(sound->starts[0].seconds, 1.0);
    EXPECT_DOUBLE_EQ(sound->starts[0].rate, 2);
    EXPECT_DOUBLE_EQ(sound->starts[1].seconds, 2.0);
    EXPECT_DOUBLE_EQ(sound->starts[1].rate, 0.5);
    EXPECT_DOUBLE_EQ(sound->starts[2].seconds, 0.25);
    EXPECT_DOUBLE_EQ(sound->starts[2].rate, 0.5);
    EXPECT_FLOAT_EQ(sound->volume, 0.3f);
    EXPECT_EQ(sound->stops, 1);
    EXPECT_DOUBLE_EQ(player->position(), 0.25);

    // The playhead stays inside the file.
    player->seekExact(-2);
    EXPECT_DOUBLE_EQ(player->position(), 0);
    player->seekExact(100);
    EXPECT_NEAR(player->position(), 4.0, 0.05);
}

} // namespace
