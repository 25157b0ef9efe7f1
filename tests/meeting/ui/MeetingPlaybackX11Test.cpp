// Playing a meeting's review through the sound server of the test session: the sound is
// recorded from the monitor of a null output made the default for the test.
#include "media/SoundFile.h"
#include "meeting/library/MeetingStore.h"
#include "meeting/ui/MeetingPlayer.h"
#include "meeting/ui/MeetingReviewView.h"
#include "meeting/ui/PlayPauseButton.h"
#include "support/TestSupport.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>

namespace
{
constexpr int kRate = 48000;
constexpr int kWindow = kRate / 50; // 20 ms
constexpr int kStep = kRate / 200; // windows overlap, 5 ms apart

QString pactl(const QStringList& arguments)
{
    QProcess p;
    p.start(QStringLiteral("pactl"), arguments);
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

void writeTone(const QString& path, double hz, double seconds)
{
    std::vector<float> s(size_t(seconds * 24000));
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = 0.3f * float(std::sin(2 * M_PI * hz * double(i) / 24000));
    auto writer = CafWriter::create(path.toStdString(), 24000);
    ASSERT_TRUE(writer && writer->write(s.data(), int64_t(s.size())));
}

// The amplitude of one frequency in a stretch of samples (Goertzel).
double level(const float* s, int n, double hz)
{
    const double c = 2 * std::cos(2 * M_PI * hz / kRate);
    double s1 = 0;
    double s2 = 0;
    for (int i = 0; i < n; ++i) {
        const double s0 = s[i] + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return 2 * std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - c * s1 * s2)) / n;
}

// The seconds of the recording in which `hz` sounds: from the middle of its first window to
// the middle of its last.
std::pair<double, double> heard(const std::vector<float>& s, double hz)
{
    double first = -1;
    double last = -1;
    for (size_t at = 0; at + kWindow <= s.size(); at += kStep) {
        if (level(s.data() + at, kWindow, hz) > 0.1) {
            if (first < 0)
                first = double(at + kWindow / 2) / kRate;
            last = double(at + kWindow / 2) / kRate;
        }
    }
    return {first, last};
}

class MeetingPlayback : public testing::Test
{
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
            GTEST_SKIP() << "needs the sound server of scripts/x11-session.sh";
        defaultSink_ = pactl({"get-default-sink"});
        module_ = pactl({"load-module", "module-null-sink", "sink_name=vx_meeting_play"});
        pactl({"set-default-sink", "vx_meeting_play"});
    }
    void TearDown() override
    {
        if (recorder_.state() != QProcess::NotRunning) {
            recorder_.kill();
            recorder_.waitForFinished();
        }
        if (!module_.isEmpty())
            pactl({"unload-module", module_});
        if (!defaultSink_.isEmpty())
            pactl({"set-default-sink", defaultSink_});
    }

    void record()
    {
        recorder_.start(QStringLiteral("parec"),
            {"--device=vx_meeting_play.monitor", "--raw", "--format=float32le", "--rate=48000",
                "--channels=1", "--latency-msec=20"});
        ASSERT_TRUE(recorder_.waitForStarted());
        // The monitor of an idle null output still delivers silence: once some has come,
        // the recording is under way.
        ASSERT_TRUE(waitUntil([&] { return recorder_.bytesAvailable() > 0; }, 5000));
    }
    std::vector<float> recorded()
    {
        recorder_.terminate();
        recorder_.waitForFinished();
        const QByteArray bytes = recorder_.readAllStandardOutput();
        std::vector<float> s(size_t(bytes.size()) / sizeof(float));
        std::memcpy(s.data(), bytes.constData(), s.size() * sizeof(float));
        return s;
    }

    QString defaultSink_;
    QString module_;
    QProcess recorder_;
};
} // namespace

TEST_F(MeetingPlayback, aReviewPlaysBothChannelsAtTheirOffsets)
{
    QTemporaryDir root;
    MeetingStore store(root.path());
    Meeting meeting;
    meeting.title = QStringLiteral("Two tones");
    meeting.duration = 2.5;
    meeting.audioOffsets = {{QStringLiteral("them"), 1.2}};
    store.save(meeting);
    const QString folder = store.makeFolder(meeting.id);
    writeTone(folder + "/me.caf", 440, 2.0);
    writeTone(folder + "/them.caf", 1000, 1.0);

    MeetingReviewView review(meeting.id, store);
    review.resize(440, 700);
    review.show();
    auto* play = review.findChild<PlayPauseButton*>();
    ASSERT_TRUE(play);

    record();
    QTest::mouseClick(play, Qt::LeftButton);
    ASSERT_TRUE(review.player().playing());
    EXPECT_TRUE(waitUntil([&] { return !review.player().playing(); }, 8000));
    EXPECT_DOUBLE_EQ(review.player().time(), 2.5);
    waitUntil([] { return false; }, 400); // the last of the sound
    const std::vector<float> s = recorded();

    // "me" sounds its 2 s from the start, "them" joins 1.2 s in and sounds its whole second.
    const auto [meFrom, meTo] = heard(s, 440);
    const auto [themFrom, themTo] = heard(s, 1000);
    ASSERT_GE(meFrom, 0) << "nothing of the first channel was heard";
    ASSERT_GE(themFrom, 0) << "nothing of the second channel was heard";
    EXPECT_NEAR(meTo - meFrom, 2.0, 0.05);
    EXPECT_NEAR(themFrom - meFrom, 1.2, 0.03);
    EXPECT_NEAR(themTo - themFrom, 1.0, 0.05);
}
