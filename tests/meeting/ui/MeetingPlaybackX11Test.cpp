// Playing a meeting's review through the sound server of the test session: the sound is
// recorded from the monitor of a null output made the default for the test.
#include "media/SoundFile.h"
#include "meeting/library/MeetingStore.h"
#include "meeting/ui/MeetingPlayer.h"
#include "meeting/ui/MeetingReviewView.h"
#include "support/TestSupport.h"
#include "ui/PlayPauseButton.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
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

// The moments of the recording at which `hz` sounds: the middles of the windows that hold
// it. Silence that the sound server put in while it or the program were kept waiting on a
// busy machine holds none, so counting these measures the sound that was played, whatever
// the load.
std::vector<double> heard(const std::vector<float>& s, double hz)
{
    std::vector<double> at;
    for (size_t from = 0; from + kWindow <= s.size(); from += kStep)
        if (level(s.data() + from, kWindow, hz) > 0.1)
            at.push_back(double(from + kWindow / 2) / kRate);
    return at;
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
    // What the monitor delivered so far, added to `samples_`.
    const std::vector<float>& collect()
    {
        pending_ += recorder_.readAllStandardOutput();
        const size_t whole = size_t(pending_.size()) / sizeof(float) * sizeof(float);
        const size_t at = samples_.size();
        samples_.resize(at + whole / sizeof(float));
        std::memcpy(samples_.data() + at, pending_.constData(), whole);
        pending_.remove(0, qsizetype(whole));
        return samples_;
    }

    QString defaultSink_;
    QString module_;
    QProcess recorder_;
    QByteArray pending_;
    std::vector<float> samples_;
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
    // The output is still playing what it holds: the monitor is read until the later tone
    // has been silent for a tenth of a second.
    ASSERT_TRUE(waitUntil(
        [&] {
            const std::vector<float>& s = collect();
            const std::vector<double> them = heard(s, 1000);
            return !them.empty() && double(s.size()) / kRate > them.back() + 0.1;
        },
        10000));
    const std::vector<float>& s = samples_;

    // "me" sounds its 2 s from the start, "them" joins 1.2 s of it in and sounds its whole
    // second.
    const std::vector<double> me = heard(s, 440);
    const std::vector<double> them = heard(s, 1000);
    ASSERT_FALSE(me.empty()) << "nothing of the first channel was heard";
    ASSERT_FALSE(them.empty()) << "nothing of the second channel was heard";
    constexpr double step = double(kStep) / kRate;
    EXPECT_NEAR(double(me.size()) * step, 2.0, 0.05);
    EXPECT_NEAR(double(them.size()) * step, 1.0, 0.05);
    const auto meBeforeThem
        = std::count_if(me.begin(), me.end(), [&](double t) { return t < them.front(); });
    // A sound server kept waiting on a busy machine loses a few hundredths of a second of
    // the monitor now and then; an offset left out or misread is off by far more.
    EXPECT_NEAR(double(meBeforeThem) * step, 1.2, 0.08);
}
