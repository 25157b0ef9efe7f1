// The screen recorder against the test X server: real pictures through shared memory,
// real clicks made with xdotool, files read back with ffprobe.
#include "capture/CaptureFiles.h"
#include "core/RecordingStatus.h"
#include "core/TextLookup.h"
#include "media/ProbeCommand.h"
#include "platform/GlobalInputMonitor.h"
#include "platform/ThreadSchedule.h"
#include "support/SmallFolder.h"
#include "support/TestSupport.h"
#include "video/ClickLog.h"
#include "video/ScreenRecorder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <random>
#include <thread>

namespace
{
using test::probeCommand;
using test::streamOf;

// A window of ours that shows another colour at every frame, so that the recording has
// moving content.
class Flicker : public QWidget
{
public:
    Flicker()
    {
        setGeometry(20, 20, 160, 120);
        connect(&timer_, &QTimer::timeout, this, [this] {
            ++n_;
            update();
        });
        timer_.start(16);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).fillRect(rect(), QColor::fromHsv((n_ * 37) % 360, 255, 255));
    }

private:
    QTimer timer_;
    int n_ = 0;
};

// A white window with a black bar across it that moves down a row at every frame, and
// starts at the top when asked: only a few rows change from one picture to the next.
class MovingBar : public QWidget
{
public:
    static constexpr int kBar = 10;

    MovingBar()
    {
        setGeometry(300, 20, 200, 300);
        connect(&timer_, &QTimer::timeout, this, [this] {
            row_ = std::min(row_ + 1, height() - kBar);
            update();
        });
    }
    void start()
    {
        row_ = 0;
        update();
        timer_.start(16);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        painter.fillRect(QRect(0, row_, width(), kBar), Qt::black);
    }

private:
    QTimer timer_;
    int row_ = 0;
};

class ScreenRecording : public ::testing::Test
{
protected:
    // Sized for a busy machine: the writer opens the encoder before the first picture, and
    // encodes what is still queued after a stop.
    static constexpr int kStartMs = 30000;
    static constexpr int kFinishMs = 90000;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        flicker.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&flicker));
        recorder = std::make_unique<ScreenRecorder>(
            *input, status, ScreenRecorder::Folders{dir.filePath("movies"), dir.filePath("data")});
        QDir().mkpath(dir.filePath("movies"));
        QObject::connect(recorder.get(), &ScreenRecorder::finished, recorder.get(),
            [this](const QString& path) { finished = path; });
        QObject::connect(recorder.get(), &ScreenRecorder::failed, recorder.get(),
            [this](const QString& message) { failure = message; });
        QObject::connect(
            recorder.get(), &ScreenRecorder::isRecordingChanged, recorder.get(), [this](bool on) {
                if (on)
                    sinceStart.start();
            });
    }

    // Records for `ms` and waits for the finished file.
    void record(std::optional<QRect> area, int ms, bool sound = false)
    {
        QElapsedTimer sinceAsked;
        sinceAsked.start();
        recorder->start(QGuiApplication::primaryScreen(), area, sound);
        ASSERT_TRUE(waitUntil([&] { return recorder->isRecording(); }, kStartMs));
        EXPECT_TRUE(status.isRecording());
        QTest::qWait(ms - int(sinceStart.elapsed()));
        // The movie lasts from its first picture, taken between the request and the news
        // of the start, to the stop; a starved test may well have waited longer than `ms`.
        shortest = sinceStart.elapsed() / 1000.0;
        recorder->stop();
        longest = sinceAsked.elapsed() / 1000.0;
        EXPECT_FALSE(recorder->isRecording());
        ASSERT_TRUE(
            waitUntil([&] { return !finished.isEmpty() || !failure.isEmpty(); }, kFinishMs));
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
        EXPECT_FALSE(status.isRecording());
    }

    QTemporaryDir dir;
    std::unique_ptr<GlobalInputMonitor> input = GlobalInputMonitor::create();
    RecordingStatus status;
    Flicker flicker;
    std::unique_ptr<ScreenRecorder> recorder;
    QElapsedTimer sinceStart;
    // The bounds of the last recording's length, in seconds.
    double shortest = 0;
    double longest = 0;
    QString finished;
    QString failure;
};

} // namespace

TEST_F(ScreenRecording, ScreenAndAreaGiveHighProfileMoviesOfTheirSizeRateAndLength)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    struct Case {
        std::optional<QRect> area;
        int width, height;
        bool sound;
    };
    for (const Case& c :
        {Case{std::nullopt, screen.width() / 2 * 2, screen.height() / 2 * 2, false},
            Case{QRect(101, 57, 301, 201), 300, 200, true}}) {
        finished.clear();
        record(c.area, 3000, c.sound);
        ASSERT_EQ(finished, recorder->path());
        EXPECT_TRUE(finished.startsWith(dir.filePath("movies/")));
        const QJsonObject probe = probeCommand(finished);
        const QJsonObject video = streamOf(probe, "video");
        EXPECT_EQ(video.value("codec_name").toString(), "h264");
        EXPECT_EQ(video.value("profile").toString(), "High");
        EXPECT_EQ(video.value("width").toInt(), c.width);
        EXPECT_EQ(video.value("height").toInt(), c.height);
        EXPECT_EQ(video.value("r_frame_rate").toString(), "60/1");
        // Pictures keep coming all along; the rate a loaded test machine holds is the
        // benchmark's business, not this test's.
        EXPECT_GE(video.value("nb_frames").toString().toInt(), 20);
        // To the picture (1/60 s) and the rounding of the file's time base.
        const double length
            = probe.value("format").toObject().value("duration").toString().toDouble();
        EXPECT_GE(length, shortest - 0.02);
        EXPECT_LE(length, longest + 0.02);
        const QJsonObject sound = streamOf(probe, "audio");
        EXPECT_EQ(sound.value("codec_name").toString(), c.sound ? "aac" : "");
        if (c.sound) {
            EXPECT_EQ(sound.value("sample_rate").toString(), "48000");
            EXPECT_EQ(sound.value("channels").toInt(), 2);
            // The test session's null output delivers its monitor slower than real time
            // (about half of it with ffmpeg's own pulse input too), so only some of the length
            // is asked for.
            EXPECT_GT(sound.value("duration").toString().toDouble(), 0.5);
            // What it did not deliver is silence: the sound lasts as long as the movie,
            // from its first picture.
            EXPECT_NEAR(sound.value("start_time").toString().toDouble(), 0.0, 0.001);
            EXPECT_NEAR(sound.value("duration").toString().toDouble(), length, 0.1);
        }
    }
}

TEST_F(ScreenRecording, StartWhileRecordingIsIgnoredAndABadAreaFails)
{
    recorder->start(QGuiApplication::primaryScreen(), QRect(0, 0, 200, 200), false);
    ASSERT_TRUE(waitUntil([&] { return recorder->isRecording(); }, kStartMs));
    const QString path = recorder->path();
    recorder->start(QGuiApplication::primaryScreen(), QRect(10, 10, 100, 100), false);
    EXPECT_EQ(recorder->path(), path);
    EXPECT_EQ(recorder->area(), QRect(0, 0, 200, 200));
    recorder->stop();
    ASSERT_TRUE(waitUntil([&] { return !finished.isEmpty(); }, kFinishMs));

    // Stopping when idle does nothing and tells no one: whatever it might have sent would
    // arrive before the failure of the start that follows it.
    finished.clear();
    recorder->stop();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    recorder->start(QGuiApplication::primaryScreen(), screen.translated(screen.width(), 0), false);
    ASSERT_TRUE(waitUntil([&] { return !failure.isEmpty(); }, kStartMs));
    EXPECT_TRUE(finished.isEmpty());
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_FALSE(recorder->isBusy());
    EXPECT_EQ(recorder->lastError(), failure);
    EXPECT_TRUE(QDir(dir.filePath("movies")).entryList(QDir::Files | QDir::Hidden).size() == 1);
}

// The threads of this process that run ahead of its ordinary work.
static int raisedThreads()
{
    const int ordinary = threadNiceLevel();
    int raised = 0;
    for (const int tid : processThreads())
        raised += threadNiceLevel(tid) < ordinary ? 1 : 0;
    return raised;
}

TEST_F(ScreenRecording, ItsThreadsGoAheadOfOrdinaryWorkOnlyWhileItRecords)
{
    bool allowed = false;
    std::thread([&] { allowed = raiseThreadPriority(threadNiceLevel() - 1).has_value(); }).join();
    if (!allowed)
        GTEST_SKIP() << "this system lets the process raise no thread";
    ASSERT_EQ(raisedThreads(), 0);
    recorder->start(QGuiApplication::primaryScreen(), QRect(0, 0, 200, 200), true);
    ASSERT_TRUE(waitUntil([&] { return recorder->isRecording(); }, kStartMs));
    // The grabbing thread, the encoder's and the writer's at least.
    EXPECT_GE(raisedThreads(), 3);
    recorder->stop();
    ASSERT_TRUE(waitUntil([&] { return !finished.isEmpty(); }, kFinishMs));
    EXPECT_EQ(raisedThreads(), 0);

    // A start that fails leaves no thread raised either.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    recorder->start(QGuiApplication::primaryScreen(), screen.translated(screen.width(), 0), false);
    ASSERT_TRUE(waitUntil([&] { return !failure.isEmpty(); }, kStartMs));
    EXPECT_EQ(raisedThreads(), 0);
}

TEST_F(ScreenRecording, LeftClicksInsideTheAreaAreLoggedWithTheirPlaceAndTime)
{
    const QRect area(100, 200, 400, 300);
    // A window of the program inside the area: a recording of the program itself logs the
    // clicks on it as well.
    QWidget ours(nullptr, Qt::FramelessWindowHint);
    ours.setGeometry(150, 380, 100, 60);
    ours.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ours));
    ASSERT_TRUE(waitUntil([&] { return ours.geometry().contains(200, 410); }, kStartMs));
    ASSERT_EQ(QGuiApplication::topLevelAt(QPoint(200, 410)), ours.windowHandle());
    recorder->start(QGuiApplication::primaryScreen(), area, false);
    ASSERT_TRUE(waitUntil([&] { return recorder->isRecording(); }, kStartMs));
    // The button releases the recorder has been told about: it hears of each event first,
    // having connected to the monitor before the test.
    int released = 0;
    QObject::connect(input.get(), &GlobalInputMonitor::buttonAnywhere, recorder.get(),
        [&](const GlobalInputEvent& e) { released += e.type == GlobalInputEvent::Type::buttonUp; });
    // What the tools that answer clicks are told: nothing of those our own window handles.
    std::vector<QPoint> answerable;
    QObject::connect(
        input.get(), &GlobalInputMonitor::event, recorder.get(), [&](const GlobalInputEvent& e) {
            if (e.type == GlobalInputEvent::Type::buttonDown)
                answerable.push_back(e.position);
        });
    // When each click was made: between the start and the end of the xdotool that made it.
    std::vector<std::pair<double, double>> times;
    const auto clickAt = [&](int x, int y, int button = 1) {
        EXPECT_TRUE(xdotool({"mousemove", QString::number(x), QString::number(y)}));
        const double before = sinceStart.elapsed() / 1000.0;
        // The pointer leaves at once: the click is logged where it was made, however late
        // the recorder hears of it.
        EXPECT_TRUE(xdotool({"click", QString::number(button), "mousemove", "1700", "1000"}));
        times.emplace_back(before, sinceStart.elapsed() / 1000.0);
        // Each click is heard of before the next one is made, so that its time is known.
        const int clicks = int(times.size());
        ASSERT_TRUE(waitUntil([&] { return released >= clicks; }, kStartMs));
    };
    QTest::qWait(500);
    clickAt(200, 350); // inside: a quarter across, half down
    clickAt(200, 410); // on our own window: a quarter across, 0.7 down
    clickAt(700, 350); // outside
    clickAt(300, 300, 3); // a right click
    QTest::qWait(400);
    clickAt(100, 499); // the left edge and the last row
    clickAt(500, 350); // the right edge is outside
    QTest::qWait(300);
    recorder->stop();
    ASSERT_TRUE(waitUntil([&] { return !finished.isEmpty(); }, kFinishMs));

    const std::vector<ClickEvent>& clicks = recorder->clickLog();
    ASSERT_EQ(clicks.size(), 3u);
    const auto madeAt = [](double t, std::pair<double, double> made) {
        return t > made.first - 0.1 && t < made.second + 0.1;
    };
    EXPECT_PRED2(madeAt, clicks[0].t, times[0]);
    EXPECT_DOUBLE_EQ(clicks[0].x, 0.25);
    EXPECT_DOUBLE_EQ(clicks[0].y, 0.5);
    EXPECT_PRED2(madeAt, clicks[1].t, times[1]);
    EXPECT_DOUBLE_EQ(clicks[1].x, 0.25);
    EXPECT_DOUBLE_EQ(clicks[1].y, 0.7);
    EXPECT_PRED2(madeAt, clicks[2].t, times[4]);
    EXPECT_DOUBLE_EQ(clicks[2].x, 0.0);
    EXPECT_DOUBLE_EQ(clicks[2].y, 299.0 / 300);
    EXPECT_EQ(readClickLog(clickLogPath(finished, dir.filePath("data"))).clicks, clicks);
    EXPECT_EQ(answerable,
        (std::vector<QPoint>{{200, 350}, {700, 350}, {300, 300}, {100, 499}, {500, 350}}));
}

TEST_F(ScreenRecording, ARecordingWithoutClicksLeavesNoLogNotEvenAStaleOne)
{
    // Logs left under the names the next recordings can take.
    const QDateTime now = QDateTime::currentDateTime();
    for (int s = 0; s < 4; ++s) {
        const QString video
            = QDir(dir.filePath("movies"))
                  .filePath(L("Quay màn hình %@.mp4", timestampString(now.addSecs(s))));
        ASSERT_TRUE(writeClickLog(clickLogPath(video, dir.filePath("data")), {{1, 0.5, 0.5}}, 1));
    }
    record(QRect(0, 0, 200, 200), 500);
    EXPECT_TRUE(recorder->clickLog().empty());
    EXPECT_FALSE(QFile::exists(clickLogPath(finished, dir.filePath("data"))));
}

TEST_F(ScreenRecording, OurOwnPanelsArePaintedOutOfThePictureAndTheirRepaintsWriteNoPictures)
{
    // A recording of the flickering window's corner: the colour of the window's middle in
    // the first picture, and how many pictures were written. The rest of the area is still.
    struct Recorded {
        QColor middle;
        int pictures = 0;
    };
    const auto recordCorner = [&](bool hidden) -> Recorded {
        recorder->setHiddenWindows(
            hidden ? QList<quint32>{quint32(flicker.winId())} : QList<quint32>{});
        finished.clear();
        record(QRect(0, 0, 240, 200), 1500);
        Recorded result;
        result.pictures
            = streamOf(probeCommand(finished), "video").value("nb_frames").toString().toInt();
        const QString still = dir.filePath(hidden ? "hidden.png" : "shown.png");
        const bool extracted = QProcess::execute("ffmpeg",
                                   {"-v", "error", "-i", finished, "-frames:v", "1", "-y", still})
            == 0;
        // The next recording may start within the same second, under the same name, which
        // a recording never overwrites.
        QFile::remove(finished);
        if (extracted)
            result.middle = QImage(still).pixelColor(flicker.geometry().center());
        return result;
    };
    const Recorded shown = recordCorner(false);
    const Recorded hidden = recordCorner(true);
    ASSERT_TRUE(shown.middle.isValid() && hidden.middle.isValid());
    EXPECT_GT(shown.middle.value(), 150) << "the window shows a bright colour";
    EXPECT_LT(hidden.middle.value(), 20) << "painted over with black";
    // Shown, every repaint is a new picture; painted over, they change nothing, and the
    // still screen is written only as often as a still screen is (twice a second).
    EXPECT_GE(shown.pictures, 20);
    EXPECT_LE(hidden.pictures, 2 + 2 * int(std::ceil(longest)));
}

TEST_F(ScreenRecording, EachPictureShowsTheScreenOfItsTimeWithNoRowsLeftFromAnEarlierOne)
{
    // Only the rows that changed are read again into pictures that are filled in turn: a
    // row missed would leave a copy of the bar where it was, or show it going back.
    MovingBar bar;
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    QObject::connect(recorder.get(), &ScreenRecorder::isRecordingChanged, &bar, [&](bool on) {
        if (on)
            bar.start();
    });
    record(bar.geometry(), 2000);
    QProcess ffmpeg;
    ffmpeg.start(
        "ffmpeg", {"-v", "error", "-i", finished, "-f", "rawvideo", "-pix_fmt", "gray", "-"});
    ASSERT_TRUE(ffmpeg.waitForFinished(60000));
    const QByteArray frames = ffmpeg.readAllStandardOutput();
    const int width = bar.width();
    const int height = bar.height();
    const qsizetype size = qsizetype(width) * height;
    ASSERT_GT(frames.size(), 20 * size);
    int last = 0;
    for (qsizetype at = 0; at + size <= frames.size(); at += size) {
        SCOPED_TRACE(at / size);
        // The dark rows down the middle of the picture: one run, a bar high.
        std::vector<int> dark;
        for (int y = 0; y < height; ++y)
            if (uint8_t(frames[at + qsizetype(y) * width + width / 2]) < 64)
                dark.push_back(y);
        ASSERT_FALSE(dark.empty());
        EXPECT_NEAR(dark.back() - dark.front() + 1, MovingBar::kBar, 2);
        EXPECT_EQ(int(dark.size()), dark.back() - dark.front() + 1) << "a single bar";
        EXPECT_GE(dark.front(), last - 1) << "the bar never goes back";
        last = dark.front();
    }
    EXPECT_GT(last, 20) << "the bar moved";
}

namespace
{
// Noise that changes at every repaint: pictures the encoder cannot make small, so that a
// recording of it fills a small folder within seconds.
class Noise : public QWidget
{
public:
    Noise()
    {
        setGeometry(600, 20, 320, 240);
        connect(&timer_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
        timer_.start(16);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QImage image(size(), QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                line[x] = quint32(random_()) | 0xff000000u;
        }
        QPainter(this).drawImage(0, 0, image);
    }

private:
    QTimer timer_;
    std::minstd_rand random_;
};
} // namespace

// A recording whose disk refuses more, full from the start or filled part way, stops by
// itself and says the disk is full within a second of the refused write. What was written
// is the movie, playable and filed like any recording; nothing is left hidden for the next
// start to tell about.
TEST_F(ScreenRecording, ARecordingIntoAFullDiskStopsAndSaysSoAtOnce)
{
    struct Case {
        const char* name;
        int kilobytes;
        bool fullFirst;
    };
    const Case cases[] = {{"full from the start", 512, true}, {"filled part way", 2048, false}};
    // Both folders are mounted before any recording thread starts, so that each thread
    // sees them.
    for (const Case& c : cases) {
        const QString folder = dir.filePath(QLatin1String(c.name));
        if (const std::optional<QString> why = mountSmallFolderOfKilobytes(folder, c.kilobytes))
            GTEST_SKIP() << why->toStdString();
    }
    const auto unmount = qScopeGuard([&] {
        for (const Case& c : cases)
            unmountSmallFolder(dir.filePath(QLatin1String(c.name)));
    });
    Noise noise;
    noise.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&noise));

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = dir.filePath(QLatin1String(c.name));
        if (c.fullFirst)
            ASSERT_TRUE(fill(folder + "/filler"));
        ScreenRecorder recorder(
            *input, status, ScreenRecorder::Folders{folder, dir.filePath("data")});
        QString filed;
        QString said;
        QObject::connect(&recorder, &ScreenRecorder::finished, &recorder,
            [&](const QString& path) { filed = path; });
        QObject::connect(&recorder, &ScreenRecorder::failed, &recorder, [&](const QString& m) {
            // Told after the movie is filed, so that the reason is what stays on screen.
            EXPECT_TRUE(c.fullFirst || !filed.isEmpty());
            said = m;
        });
        // When the folder was first seen full, and when the recording stopped.
        QElapsedTimer clock;
        clock.start();
        qint64 fullAt = c.fullFirst ? 0 : -1;
        qint64 startedAt = -1;
        qint64 stoppedAt = -1;
        QObject::connect(&recorder, &ScreenRecorder::isRecordingChanged, &recorder,
            [&](bool on) { (on ? startedAt : stoppedAt) = clock.elapsed(); });
        // A refused write is cut back to the movie's last whole fragment, which gives room
        // again at once, so a busy machine may never see the folder full. It is then taken
        // as full from the last look that found it still filling: never later than it was.
        qint64 leastAvailable = std::numeric_limits<qint64>::max();
        qint64 stillFillingAt = -1;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, &watch, [&] {
            const qint64 available = QStorageInfo(folder).bytesAvailable();
            if (fullAt < 0 && available < 16 * 1024)
                fullAt = clock.elapsed();
            else if (available <= leastAvailable)
                stillFillingAt = clock.elapsed();
            leastAvailable = std::min(leastAvailable, available);
        });
        watch.start(10);
        recorder.start(QGuiApplication::primaryScreen(), noise.geometry(), false);
        ASSERT_TRUE(waitUntil([&] { return !said.isEmpty(); }, kFinishMs));
        if (fullAt < 0)
            fullAt = stillFillingAt;
        EXPECT_EQ(said, "Couldn't record screen: the disk is full");
        ASSERT_GE(startedAt, 0);
        ASSERT_GE(stoppedAt, 0);
        qInfo("%s: stopped %lld ms after the start, %lld ms after the folder was full", c.name,
            stoppedAt - startedAt, stoppedAt - fullAt);
        if (c.fullFirst) {
            // Its first fragment, a second in, is the first write.
            EXPECT_LT(stoppedAt - startedAt, 2000);
            EXPECT_TRUE(filed.isEmpty());
            EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"filler"});
        } else {
            ASSERT_GE(fullAt, 0);
            EXPECT_LT(stoppedAt - fullAt, 1000);
            ASSERT_FALSE(filed.isEmpty());
            EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden),
                QStringList{QFileInfo(filed).fileName()});
            // About a second of pictures at least: the part written before the disk was full.
            const QJsonObject probe = probeCommand(filed, {"-count_frames"});
            EXPECT_GT(streamOf(probe, "video").value("nb_read_frames").toString().toInt(), 30);
        }
        EXPECT_TRUE(ScreenRecorder::leftOverRecordings(folder).isEmpty());
    }
}
