// Recording from the sound server the test session starts: sounds are played into null
// outputs that the tests load, and their monitors stand in for a microphone.
#include "platform/AudioCapture.h"

#include "platform/linux/PulseMicCapture.h"
#include "platform/linux/PulseSystemAudioCapture.h"
#include "support/TestSupport.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <cmath>
#include <gtest/gtest.h>
#include <mutex>

namespace
{
QString pactl(const QStringList& arguments)
{
    QProcess p;
    p.start(QStringLiteral("pactl"), arguments);
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Everything recorded, from the server's thread.
struct Recording {
    std::mutex lock;
    std::vector<float> samples;

    CapturedAudioHandler handler()
    {
        return [this](const float* s, int64_t frames, int rate) {
            EXPECT_EQ(rate, 48000);
            std::lock_guard l(lock);
            samples.insert(samples.end(), s, s + frames);
        };
    }
    void clear()
    {
        std::lock_guard l(lock);
        samples.clear();
    }
    // The strength of one frequency in what was recorded (Goertzel), as an amplitude.
    double level(double frequency)
    {
        std::lock_guard l(lock);
        if (samples.empty())
            return 0;
        const double w = 2 * M_PI * frequency / 48000;
        double s1 = 0;
        double s2 = 0;
        for (float x : samples) {
            const double s0 = x + 2 * std::cos(w) * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        const double power = s1 * s1 + s2 * s2 - 2 * std::cos(w) * s1 * s2;
        return 2 * std::sqrt(power) / double(samples.size());
    }
};

// Sound reaches a capture through the server in blocks, later on a loaded machine.
constexpr int kHeardWithinMs = 10000;

class AudioCapture : public testing::Test
{
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
            GTEST_SKIP() << "needs the sound server of scripts/x11-session.sh";
        defaultSink_ = pactl({"get-default-sink"});
        defaultSource_ = pactl({"get-default-source"});
        for (const char* name : {"vx_meet_a", "vx_meet_b"})
            modules_ << pactl(
                {"load-module", "module-null-sink", QStringLiteral("sink_name=%1").arg(name)});
    }
    void TearDown() override
    {
        for (QProcess* p : players_) {
            p->kill();
            p->waitForFinished();
            delete p;
        }
        for (const QString& module : modules_)
            pactl({"unload-module", module});
        if (!defaultSink_.isEmpty())
            pactl({"set-default-sink", defaultSink_});
        if (!defaultSource_.isEmpty())
            pactl({"set-default-source", defaultSource_});
    }

    // A sine of `frequency` for `seconds`, as a file paplay reads.
    QString tone(int frequency, double seconds)
    {
        const QString path = dir_.filePath(QStringLiteral("%1-%2.wav").arg(frequency).arg(seconds));
        if (!QFile::exists(path))
            QProcess::execute(QStringLiteral("ffmpeg"),
                {"-loglevel", "error", "-y", "-f", "lavfi", "-i",
                    QStringLiteral("sine=frequency=%1:duration=%2:sample_rate=48000")
                        .arg(frequency)
                        .arg(seconds),
                    path}); // amplitude 1/8
        return path;
    }
    // Plays a file into an output, as the program `binary` when one is given.
    QProcess* play(const QString& file, const QString& sink, const QString& binary = {})
    {
        QStringList arguments{QStringLiteral("--device=%1").arg(sink)};
        if (!binary.isEmpty())
            arguments << QStringLiteral("--property=application.process.binary=%1").arg(binary);
        arguments << file;
        auto* p = new QProcess;
        p->start(QStringLiteral("paplay"), arguments);
        players_ << p;
        return p;
    }
    int playing(const QString& binary)
    {
        const QString list = pactl({"list", "sink-inputs"});
        return int(list.count(QStringLiteral("application.process.binary = \"%1\"").arg(binary)));
    }

    QTemporaryDir dir_;
    QStringList modules_;
    QList<QProcess*> players_;
    QString defaultSink_;
    QString defaultSource_;
};
} // namespace

TEST_F(AudioCapture, recordsEverythingTheDefaultOutputPlays)
{
    pactl({"set-default-sink", "vx_meet_a"});
    Recording got; // outlives the capture, whose thread writes into it
    PulseSystemAudioCapture capture;
    capture.setOnBuffer(got.handler());
    ASSERT_FALSE(capture.start({}));
    play(tone(440, 3), "vx_meet_a");
    play(tone(1000, 3), "vx_meet_a", "vxothersound");
    ASSERT_TRUE(
        waitUntil([&] { return got.level(440) > 0.04 && got.level(1000) > 0.04; }, kHeardWithinMs))
        << got.level(440) << " " << got.level(1000);
    EXPECT_EQ(capture.watchedStreams(), 0);
    capture.stop();
}

TEST_F(AudioCapture, recordsOnlyTheChosenApplicationAndFollowsItsStreams)
{
    pactl({"set-default-sink", "vx_meet_a"});
    play(tone(440, 4), "vx_meet_a", "vxmeetapp");
    play(tone(1000, 10), "vx_meet_a", "vxothersound");
    ASSERT_TRUE(waitUntil(
        [&] { return playing("vxmeetapp") == 1 && playing("vxothersound") == 1; }, kHeardWithinMs));

    Recording got; // outlives the capture, whose thread writes into it
    std::atomic<int> stops = 0;
    PulseSystemAudioCapture capture;
    capture.setOnBuffer(got.handler());
    capture.setOnStop([&](const QString&) { ++stops; });
    ASSERT_FALSE(capture.start({"VXMeetApp"})); // names match in any case
    ASSERT_TRUE(waitUntil([&] { return got.level(440) > 0.04; }, kHeardWithinMs)) << got.level(440);
    EXPECT_LT(got.level(1000), 0.004);
    EXPECT_EQ(capture.watchedStreams(), 1);

    // Its stream ends; the application opens another one later, on another output.
    ASSERT_TRUE(waitUntil([&] { return capture.watchedStreams() == 0; }, kHeardWithinMs));
    got.clear();
    play(tone(660, 4), "vx_meet_b", "vxmeetapp");
    ASSERT_TRUE(waitUntil([&] { return got.level(660) > 0.04; }, kHeardWithinMs)) << got.level(660);
    EXPECT_LT(got.level(1000), 0.01);
    EXPECT_EQ(stops, 0);
    capture.stop();
}

TEST_F(AudioCapture, anApplicationThatNeitherRunsNorPlaysGivesEverything)
{
    pactl({"set-default-sink", "vx_meet_a"});
    Recording got; // outlives the capture, whose thread writes into it
    PulseSystemAudioCapture capture;
    capture.setOnBuffer(got.handler());
    ASSERT_FALSE(capture.start({"vxnosuchprogram"}));
    play(tone(1000, 2), "vx_meet_a", "vxothersound");
    EXPECT_TRUE(waitUntil([&] { return got.level(1000) > 0.04; }, kHeardWithinMs))
        << got.level(1000);
    capture.stop();
}

TEST_F(AudioCapture, microphoneFollowsTheDefaultInput)
{
    pactl({"set-default-source", "vx_meet_a.monitor"});
    Recording got;
    PulseMicCapture mic;
    mic.setOnBuffer(got.handler());
    EXPECT_TRUE(MicCapture::inputAvailable());
    ASSERT_FALSE(mic.start());
    EXPECT_EQ(mic.source(), "vx_meet_a.monitor");
    play(tone(440, 2), "vx_meet_a");
    ASSERT_TRUE(waitUntil([&] { return got.level(440) > 0.04; }, kHeardWithinMs)) << got.level(440);

    // Three changes in quick succession: one move, to the input of that moment.
    pactl({"set-default-source", "vx_meet_b.monitor"});
    pactl({"set-default-source", "vx_meet_a.monitor"});
    pactl({"set-default-source", "vx_meet_b.monitor"});
    ASSERT_TRUE(waitUntil([&] { return mic.source() == "vx_meet_b.monitor"; }, kHeardWithinMs));
    // Room for a second move, which must not come. The move runs on the sound server's
    // event thread on a timer of its own, which no test clock reaches.
    QThread::msleep(600);
    EXPECT_EQ(mic.restarts(), 1);
    got.clear();
    play(tone(880, 2), "vx_meet_b");
    EXPECT_TRUE(waitUntil([&] { return got.level(880) > 0.04; }, kHeardWithinMs)) << got.level(880);
    mic.stop();
}

TEST_F(AudioCapture, withoutAServerStartFails)
{
    const QByteArray server = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", "unix:/nonexistent/vx-no-server");
    const auto micError = PulseMicCapture().start();
    const auto systemError = PulseSystemAudioCapture().start({});
    const bool micAllowed = MicCapture::inputAvailable();
    qputenv("PULSE_SERVER", server);
    EXPECT_FALSE(micAllowed);
    ASSERT_TRUE(micError);
    ASSERT_TRUE(systemError);
    EXPECT_FALSE(micError->isEmpty());
}

TEST_F(AudioCapture, outputIsAvailableOnlyWhileTheServerAnswers)
{
    EXPECT_TRUE(SystemAudioCapture::outputAvailable());
    const QByteArray server = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", "unix:/nonexistent/vx-no-server");
    const bool withoutServer = SystemAudioCapture::outputAvailable();
    qputenv("PULSE_SERVER", server);
    EXPECT_FALSE(withoutServer);
}
