#include "ClipFixture.h"
#include "DocReports.h"
#include "FakeMediaPlayer.h"
#include "media/SoundMixer.h"
#include "media/SoundTrackFeed.h"
#include "support/fake/FakeMainQueue.h"
#include "video/PreviewAudio.h"
#include "video/VideoDoc.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>
#include <cmath>
#include <future>
#include <gtest/gtest.h>
#include <map>

namespace
{
constexpr double kMusicSeconds = 2;

// A ten-second recording (played by a fake) with real music under it, mixed without a
// sound device so the test reads what would be heard.
class Music : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir;
        ASSERT_TRUE(test::writeRampWav(musicPath().toStdString(), kMusicSeconds));
    }
    static void TearDownTestSuite() { delete dir; }
    static QString musicPath() { return dir->path() + "/Intro theme.final.wav"; }
    static QTemporaryDir* dir;

    Music()
    {
        auto owned = std::make_unique<FakeMediaPlayer>();
        player = owned.get();
        doc = std::make_unique<VideoDoc>("/videos/rec.mp4", std::move(owned), queue);
        reports = std::make_unique<DocReports>(*doc);
        doc->setDuration(10);
        doc->assignEnd(10);
        doc->startHistory();
        doc->setMusicSource(std::make_shared<FileMusicSource>(audio), &pool);
    }

    void settle()
    {
        pool.waitForDone();
        QCoreApplication::processEvents();
    }

    SoundTrackFeed& track() { return static_cast<MusicPlayer*>(doc->musicPlayer())->track(); }

    // The music's place in its file, from the next sample of the mix.
    double heard()
    {
        EXPECT_TRUE(track().waitReady(64, 2000));
        float frame[2] = {};
        audio.mixer().read(reinterpret_cast<char*>(frame), sizeof frame);
        return test::rampTime(frame[0] / track().volume.load(), kMusicSeconds);
    }

    QThreadPool pool;
    PreviewAudio audio{false};
    FakeMainQueue queue;
    FakeMediaPlayer* player = nullptr;
    std::unique_ptr<VideoDoc> doc;
    std::unique_ptr<DocReports> reports;
};
QTemporaryDir* Music::dir = nullptr;

TEST_F(Music, SettingMusicShowsItAndLoadsItsLengthAndPeaks)
{
    doc->setMusic(musicPath());
    EXPECT_EQ(reports->panel(), VideoDoc::SidePanel::audio);
    EXPECT_EQ(reports->said().value_or(""), "Music added: Intro theme.final");
    ASSERT_TRUE(doc->musicPlayer());
    settle();
    EXPECT_NEAR(doc->musicDuration(), kMusicSeconds, 1e-3);
    EXPECT_EQ(doc->musicWave().size(), size_t(FileMusicSource::kWaveBins));
    EXPECT_FALSE(audio.deviceOpen());
}

TEST_F(Music, StartsAtTheOutputTimeLoopedAndFollowsSeeks)
{
    doc->setMusic(musicPath());
    settle();
    // A cut before the playhead: 5.5 s of source is 4.5 s of output, 0.5 s into the loop.
    Segment cut = Segment::make(SegmentKind::cut, 1, 2);
    doc->assignSegments({cut});
    doc->seek(5.5);
    doc->togglePlay();
    EXPECT_NEAR(heard(), 0.5, 2e-3);
    EXPECT_FLOAT_EQ(track().volume, float(doc->musicVolume()));

    // A jump while playing takes the music along: 8.2 s of source is 7.2 s out, 1.2 in.
    doc->seek(8.2);
    EXPECT_NEAR(heard(), 1.2, 2e-3);

    // Near the end the fade-out lowers it: output 8.5 of 9 s with a 1 s fade is half.
    player->tick(9.5);
    EXPECT_NEAR(track().volume, doc->musicVolume() * 0.5, 1e-6);

    doc->pause();
    EXPECT_FALSE(track().active());
}

// A file with no sound in it never becomes the music: it is refused with a message that
// names it, and the export gets no music from it.
TEST_F(Music, AFileWithNoSoundIsRefusedWithAMessage)
{
    doc->setMusic(musicPath());
    settle();
    const auto write = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    // A WAV header that announces sound and holds none.
    QByteArray emptyWav("RIFF\x24\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x80\xbb\0\0"
                        "\0\x77\x01\0\x02\0\x10\0data\0\0\0\0",
        44);
    const struct {
        const char* file;
        QByteArray bytes;
    } cases[] = {
        {"notmusic.txt", "These are the minutes, not a song.\n"},
        {"notmusic.mp3", QByteArray(4096, 'x')},
        {"notmusic.wav", emptyWav},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = dir->filePath(c.file);
        write(path, c.bytes);
        doc->setMusic(path);
        settle();
        EXPECT_EQ(
            reports->said().value_or(""), "Couldn't use notmusic as music: the file is not sound.");
        EXPECT_NE(doc->musicPath().value_or(""), path);
        if (doc->musicPath()) {
            EXPECT_NEAR(doc->musicDuration(), kMusicSeconds, 1e-3);
        }
    }
}

// Loads that the test lets finish in the order it chooses.
class GatedMusic final : public MusicSource
{
public:
    std::unique_ptr<MediaPlayer> player(const QString&) override
    {
        return std::make_unique<FakeMediaPlayer>();
    }
    Info load(const QString& path, const std::function<bool()>&) override
    {
        return gates.at(path).get_future().get();
    }
    std::map<QString, std::promise<Info>> gates;
};

TEST_F(Music, ALoadThatFinishesAfterTheMusicChangedIsDropped)
{
    auto source = std::make_shared<GatedMusic>();
    source->gates["/music/a.mp3"];
    source->gates["/music/b.mp3"];
    source->gates["/music/c.mp3"];
    doc->setMusicSource(source, &pool);
    pool.setMaxThreadCount(3);

    doc->setMusic("/music/a.mp3");
    doc->setMusic("/music/b.mp3");
    source->gates["/music/b.mp3"].set_value({20, {0.5f}});
    pool.waitForDone(200);
    QCoreApplication::processEvents();
    source->gates["/music/a.mp3"].set_value({30, {1.0f, 1.0f}});
    settle();
    // A's length and peaks arrived last, but the music is B.
    EXPECT_DOUBLE_EQ(doc->musicDuration(), 20);
    EXPECT_EQ(doc->musicWave(), std::vector<float>{0.5f});

    // Removing the music while a load runs drops that load too.
    doc->setMusic("/music/c.mp3");
    doc->removeMusic();
    source->gates["/music/c.mp3"].set_value({40, {0.25f}});
    settle();
    EXPECT_FALSE(doc->musicPath());
    EXPECT_DOUBLE_EQ(doc->musicDuration(), 0);
    EXPECT_TRUE(doc->musicWave().empty());
}

} // namespace
