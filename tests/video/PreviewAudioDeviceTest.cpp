#include "ClipFixture.h"
#include "media/SoundTrackFeed.h"
#include "support/TestSupport.h"
#include "video/PreviewAudio.h"
#include "video/SinkRecording.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

namespace
{

constexpr int kRate = 48000;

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
    // The device takes sound from the mix, never more than the time that passed allows
    // beyond its buffer. Only some sound is asked for: an idle null output renders two
    // seconds at a time, so a stream that starts on it may wait that long for its first
    // block (the test below records at a short latency, which keeps the blocks small).
    ASSERT_TRUE(waitUntil([&] { return music->position() - 0.5 > 0.05; }, 10000));
    const double played = music->position() - 0.5;
    EXPECT_LT(played, double(clock.elapsed()) / 1000 + 0.3);

    music->pause();
    EXPECT_FALSE(audio.deviceOpen());
}

// The sound is heard promptly after play and keeps pace with the clock: three seconds of
// play give three seconds of the file, from where it was started, in order.
TEST(PreviewAudioDevice, SoundStartsAtOnceAndPlaysInRealTime)
{
    if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
        GTEST_SKIP() << "needs the sound server of scripts/x11-session.sh";
    QTemporaryDir dir;
    const QString file = dir.path() + "/ramp.wav";
    // Long enough that the ramp stays below zero, so no played sample is silent.
    constexpr double kLength = 8;
    ASSERT_TRUE(test::writeRampWav(file.toStdString(), kLength));
    PreviewAudio audio;
    auto music = MusicPlayer::open(file, audio);
    ASSERT_TRUE(music);
    SinkRecording recording;
    ASSERT_TRUE(recording.waitFlowing());

    const qint64 playedAt = recording.frames();
    music->seek(0.2);
    QElapsedTimer played;
    played.start();
    music->play(1);
    // Three seconds of play on the real clock: what is checked is that the sound keeps
    // pace with it. The sound no longer waits on this thread, so the time that counts is
    // what passed until the pause, however late a busy machine wakes the wait.
    QTest::qWait(3000);
    music->pause();
    const double playedFor = double(played.elapsed()) / 1000;
    // The output's latency: the recording runs on until what was played has reached it.
    const qint64 pausedAt = recording.frames();
    ASSERT_TRUE(waitUntil([&] { return recording.frames() >= pausedAt + kRate / 2; }, 10000));

    qint64 first = -1;
    qint64 last = -1;
    qint64 sounding = 0;
    for (qint64 i = playedAt; i < recording.frames(); ++i) {
        if (std::fabs(recording.at(i)) > 1e-4) {
            if (first < 0)
                first = i;
            last = i;
            ++sounding;
        }
    }
    ASSERT_GE(first, 0) << "nothing was heard";
    EXPECT_LT(double(first - playedAt) / kRate, 0.3) << "late start";
    EXPECT_NEAR(double(sounding) / kRate, playedFor, 0.3);
    EXPECT_NEAR(test::rampTime(recording.at(first), kLength), 0.2, 0.05);
    // The file time at the end is as far on as the sound lasted: nothing skipped or repeated.
    // What counts is the sound heard, not the span from its first sample to its last: a sound
    // server starved of processor time fills the gap it leaves with silence, and the file
    // goes on after it from where it was.
    const double advanced = test::rampTime(recording.at(last), kLength) - 0.2;
    EXPECT_NEAR(advanced, double(sounding) / kRate, 0.05);
    EXPECT_LE(advanced, double(last - first) / kRate + 0.05);
}

} // namespace
