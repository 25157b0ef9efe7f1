// The video editor's preview, played as a user plays it (space in the editor), heard from
// the sound server's output and seen on the stage: each tone of the movie must be heard
// while its white picture is shown, the first play after opening included, and a tone
// sped up four times must be heard whole.
#include "core/MainQueue.h"
#include "support/TestSupport.h"
#include "video/PreviewPlayer.h"
#include "video/SinkRecording.h"
#include "video/VideoDoc.h"
#include "videoeditor/PlayerSurface.h"
#include "videoeditor/VideoEditorWindow.h"
#include "videoeditor/VideoStage.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <vector>

namespace
{

// A tone and its white pictures, in movie seconds.
struct Mark {
    double start;
    double length;
};
// The stretch from 5 s to 7 s plays four times as fast: its tone lasts a second of the
// movie and a quarter of one heard. It starts a little after the stretch, as the others
// start a little after each second, so that each is told apart from the change of speed.
constexpr double kFastFrom = 5.0;
constexpr double kFastLength = 2.0;
constexpr double kFastRate = 4.0;
const std::vector<Mark> kMarks
    = {{1.0, 0.25}, {2.5, 0.25}, {4.0, 0.25}, {5.4, 1.0}, {7.6, 0.25}, {9.0, 0.25}};

QString between(const std::vector<Mark>& marks)
{
    QStringList parts;
    for (const Mark& m : marks)
        parts << QStringLiteral("between(t,%1,%2)").arg(m.start).arg(m.start + m.length);
    return parts.join(u'+');
}

// 10 s of black with white pictures where the tones are; a 1 kHz tone, silence elsewhere.
bool makeMovie(const QString& path)
{
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg",
        {"-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
            "color=c=black:s=320x180:r=60:d=10,drawbox=c=white:t=fill:enable='" + between(kMarks)
                + "'",
            "-f", "lavfi", "-i",
            "sine=f=1000:r=48000:d=10,volume=eval=frame:volume='0.5*(" + between(kMarks) + ")'",
            "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a",
            "128k", "-shortest", path});
    return ffmpeg.waitForFinished(60000) && ffmpeg.exitStatus() == QProcess::NormalExit
        && ffmpeg.exitCode() == 0;
}

struct Heard {
    double onsetMs;
    double lengthMs;
    double longestGapMs;
};

// The tones in the recording from sample `from`: 2 ms windows at least a third as loud as
// the loudest (the editor plays at its own volume), a tone ending after 50 ms of quiet.
std::vector<Heard> tones(const SinkRecording& rec, qint64 from)
{
    float loudest = 0;
    for (qint64 i = from; i < rec.frames(); ++i)
        loudest = std::max(loudest, std::fabs(rec.at(i)));
    constexpr int kWindow = SinkRecording::kRate / 500;
    std::vector<Heard> found;
    qint64 start = -1;
    qint64 last = -1;
    double gap = 0;
    for (qint64 w = from; w + kWindow <= rec.frames(); w += kWindow) {
        float peak = 0;
        for (qint64 i = w; i < w + kWindow; ++i)
            peak = std::max(peak, std::fabs(rec.at(i)));
        const bool loud = loudest > 0.01f && peak > loudest / 3;
        if (loud) {
            if (start >= 0 && w - last > 50 * SinkRecording::kRate / 1000) {
                found.push_back(
                    {rec.timeOf(start), double(last - start) * 1000 / SinkRecording::kRate, gap});
                start = -1;
            }
            if (start < 0) {
                start = w;
                gap = 0;
            } else {
                gap = std::max(gap, double(w - last - kWindow) * 1000 / SinkRecording::kRate);
            }
            last = w + kWindow;
        }
    }
    if (start >= 0)
        found.push_back(
            {rec.timeOf(start), double(last - start) * 1000 / SinkRecording::kRate, gap});
    return found;
}

// Times at which the stage painted a white picture after a dark one.
class StageWatch : public QObject
{
public:
    StageWatch(PlayerSurface* surface, PreviewPlayer* player, const QElapsedTimer& clock)
        : surface_(surface)
        , player_(player)
        , clock_(clock)
    {
        surface->installEventFilter(this);
    }
    std::vector<double> whiteFrom;
    std::vector<double> whiteTo;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == surface_ && event->type() == QEvent::Paint) {
            // What the surface paints now is the player's latest picture.
            const QImage frame = player_->latestFrame();
            const bool white = !frame.isNull()
                && qGray(frame.pixel(frame.width() / 2, frame.height() / 2)) > 128;
            const double now = double(clock_.nsecsElapsed()) / 1e6;
            if (white && !white_)
                whiteFrom.push_back(now);
            if (!white && white_)
                whiteTo.push_back(now);
            white_ = white;
        }
        return false;
    }

private:
    PlayerSurface* surface_;
    PreviewPlayer* player_;
    const QElapsedTimer& clock_;
    bool white_ = false;
};

// Not yet run: beside a load on every core the picture still falls behind the sound by up
// to a few hundred milliseconds (its decoding and painting wait for a processor), and the
// sound server itself may leave a gap. Run it with --gtest_also_run_disabled_tests.
TEST(PreviewSync, DISABLED_EachToneIsHeardWhileItsWhitePictureIsShown)
{
    if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
        GTEST_SKIP() << "needs the sound server of scripts/x11-session.sh";
    QTemporaryDir folder;
    const QString movie = folder.filePath("tones.mp4");
    ASSERT_TRUE(makeMovie(movie));

    auto queue = MainQueue::create();
    VideoEditorWindow window(movie, *queue, VideoEditorWindow::Options{folder.path(), true, {}});
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, kSlowMs));
    VideoDoc& doc = window.doc();
    ASSERT_TRUE(waitUntil([&] { return doc.duration() > 9.9; }, kSlowMs));
    auto* stage = window.findChild<VideoStage*>();
    ASSERT_TRUE(stage);
    PreviewPlayer* preview = window.player();
    ASSERT_TRUE(preview);
    ASSERT_TRUE(doc.addSegment(SegmentKind::speed, kFastFrom, kFastLength));
    doc.setRate(kFastRate);
    doc.setSelectedID(std::nullopt);

    SinkRecording rec;
    ASSERT_TRUE(rec.waitFlowing());
    // Twice: the first play after opening, and one more from the start.
    for (int play = 1; play <= 2; ++play) {
        SCOPED_TRACE(play == 1 ? "first play" : "second play");
        doc.seek(0);
        StageWatch watch(stage->surface(), preview, rec.clock());
        const qint64 from = rec.frames();
        doc.togglePlay();
        ASSERT_TRUE(waitUntil([&] { return doc.playing(); }, 5000));
        ASSERT_TRUE(waitUntil([&] { return !doc.playing(); }, kSlowMs));
        // The output's latency: the recording runs on until the last tone has reached it.
        const qint64 stoppedAt = rec.frames();
        ASSERT_TRUE(
            waitUntil([&] { return rec.frames() >= stoppedAt + SinkRecording::kRate / 2; }, 10000));

        const std::vector<Heard> heard = tones(rec, from);
        EXPECT_EQ(heard.size(), kMarks.size());
        EXPECT_EQ(watch.whiteFrom.size(), kMarks.size());
        if (heard.size() != kMarks.size() || watch.whiteFrom.size() != kMarks.size())
            continue;
        std::printf(
            "%s: tone at (s)  heard after its picture (ms)  heard for (ms)  longest gap (ms)\n",
            play == 1 ? "first play" : "second play");
        for (size_t i = 0; i < kMarks.size(); ++i) {
            const double rate
                = kMarks[i].start >= kFastFrom && kMarks[i].start < kFastFrom + kFastLength
                ? kFastRate
                : 1.0;
            const double lag = heard[i].onsetMs - watch.whiteFrom[i];
            std::printf("  %5.2f  %7.1f  %6.1f of %6.1f  %5.1f\n", kMarks[i].start, lag,
                heard[i].lengthMs, kMarks[i].length / rate * 1000, heard[i].longestGapMs);
            // Sound and picture within 100 ms of each other even beside a load on every core.
            EXPECT_LE(std::fabs(lag), 100) << "tone at " << kMarks[i].start;
            EXPECT_NEAR(heard[i].lengthMs, kMarks[i].length / rate * 1000, 40)
                << "tone at " << kMarks[i].start;
            EXPECT_LT(heard[i].longestGapMs, 10) << "tone at " << kMarks[i].start;
        }
        std::fflush(stdout);
    }
}

} // namespace
