#include "ClipFixture.h"
#include "media/SoundTrackFeed.h"
#include "video/PreviewAudio.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace vx
{
namespace
{

// On the session's sound server: music played through the editor's output reaches the
// device, and the device is let go when nothing plays.
TEST(PreviewAudioDevice, OpensTheOutputWhilePlayingAndClosesItWhenIdle)
{
    QTemporaryDir dir;
    const QString file = dir.path() + "/ramp.wav";
    ASSERT_TRUE(test::writeRampWav(file.toStdString(), 3));
    PreviewAudio audio;
    auto music = MusicPlayer::open(file, audio);
    ASSERT_TRUE(music);
    EXPECT_FALSE(audio.deviceOpen());

    music->seek(0.5);
    music->play(1);
    ASSERT_TRUE(audio.deviceOpen());
    QElapsedTimer clock;
    clock.start();
    QTest::qWait(1000);
    // The device takes sound from the mix, never more than the time that passed allows
    // beyond its buffer. Only some sound is asked for: on the test session's server the
    // sink has been seen to stop asking for more after its first buffer.
    const double played = music->position() - 0.5;
    EXPECT_GT(played, 0.05);
    EXPECT_LT(played, double(clock.elapsed()) / 1000 + 0.3);

    music->pause();
    EXPECT_FALSE(audio.deviceOpen());
}

} // namespace
} // namespace vx
