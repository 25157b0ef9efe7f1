// The screen recorder against `ffmpeg -f x11grab … -c:v libx264` with the same encoder
// settings, doing the same job in the same session: the whole 1920×1080 screen at 60
// pictures a second for 20 s, while a window of another process scrolls a page of text
// with pictures in it by a few pixels at every frame, as a reader scrolling a web page
// does: detailed, moving content, as hard to encode as a real screen. Reported: the
// pictures written per second (ffmpeg's without the copies it would add to keep a constant
// rate), the share of the 60 a second that never reached the file, the pictures the page
// painted per second (on two busy cores it may paint fewer than 60, and what was never on
// the screen cannot be recorded), the share of those that never reached the file, and the
// CPU time of each recorder (ratio = ours / ffmpeg's), also per picture written and per
// picture that was new (at most one per paint of the page). For ours also the share of the slots
// that no grab served or whose picture the full queue turned away (slots_missed_pct), and
// why grabs came late: how late they began (late_ms, late_max_ms) and how long the
// grabbing thread waited for a processor and ran per grab (runq_ms, run_ms). Then both again on a
// still screen: the same page, not moving, where only what changes should cost anything. Our
// recorder writes an unchanged screen only twice a second, so there the share missed is
// not reported for it: nothing changed that could be missed.
//
// "Velmoratix/…" records with the running program instead of the recorder library: started
// and stopped through its debug commands, its notch showing the recording pill, as a user
// records. Its CPU time is the whole program's, from the command to the finished file. There
// and for ffmpeg the damage reports the X server made per second are counted too
// (damage_per_s): what repaints on the screen while it is recorded.
//
// Our recording threads raise themselves to nice -10 where the system lets them; ffmpeg is
// started at the same level then, so both run at one priority (nice_ours, nice_ffmpeg say
// which). Run on two cores inside the test session:
//   taskset -c 6,7 scripts/x11-session.sh build/bench/screen_recorder_bench
#include "ProcessStats.h"
#include "core/AllocatorSetup.h"
#include "core/DebugLog.h"
#include "core/RecordingStatus.h"
#include "platform/GlobalInputMonitor.h"
#include "support/AppProcess.h"
#include "video/RecordingSession.h"
#include "video/ScreenRecorder.h"

#include <QApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>
#include <xcb/damage.h>
#include <xcb/xcb.h>

namespace
{

constexpr int kSeconds = 20;

// The moving content, in a process of its own so that its painting is nobody's cost: a
// page of text lines of every length and colour, with a coloured box every few lines,
// scrolled up by 3 pixels at every frame, or not at all when `still`.
int runFlicker(bool still)
{
    QWidget window;
    int n = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, &window, [&] {
        ++n;
        window.update();
    });
    static const QStringList words = {QStringLiteral("screen"), QStringLiteral("recording"),
        QStringLiteral("Velmoratix"), QStringLiteral("tiếng Việt"), QStringLiteral("pixel"),
        QStringLiteral("0x3f2a"), QStringLiteral("encoder"), QStringLiteral("Straße"),
        QStringLiteral("{ return frame; }"), QStringLiteral("scrolling"), QStringLiteral("page")};
    QStringList lines;
    for (int i = 0; i < 97; ++i) {
        QString line = QStringLiteral("%1  ").arg(i, 3);
        for (int w = 0; w < 4 + (i * 7) % 19; ++w)
            line += words[(i * 3 + w * 5) % words.size()] + u' ';
        lines.append(line);
    }
    struct Painter : QObject {
        QWidget* w;
        int* n;
        int painted = 0;
        const QStringList* lines;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() != QEvent::Paint)
                return false;
            // Each picture painted, for the recorders' share of them.
            std::printf("painted %d\n", ++painted);
            std::fflush(stdout);
            QPainter p(w);
            p.fillRect(w->rect(), Qt::white);
            QFont font = p.font();
            font.setPixelSize(15);
            p.setFont(font);
            constexpr int kLine = 22;
            const int scroll = (*n * 3) % (kLine * int(lines->size()));
            for (int y = -(scroll % kLine), i = scroll / kLine; y < w->height(); y += kLine, ++i) {
                const int k = i % int(lines->size());
                if (k % 6 == 0)
                    p.fillRect(
                        QRect(1200, y, 600, kLine * 5), QColor::fromHsv((k * 47) % 360, 180, 230));
                p.setPen(QColor::fromHsv((k * 29) % 360, 200, 90));
                p.drawText(QPoint(24, y + 16), lines->at(k) + lines->at((k + 31) % lines->size()));
            }
            return true;
        }
    } painter;
    painter.w = &window;
    painter.n = &n;
    painter.lines = &lines;
    window.installEventFilter(&painter);
    window.setGeometry(QApplication::primaryScreen()->geometry());
    window.show();
    if (!still)
        timer.start(16);
    return QApplication::exec();
}

// Pictures in the video stream and its length, as ffprobe reads them.
std::pair<int, double> framesAndLength(const QString& path)
{
    QProcess probe;
    probe.start(
        "ffprobe", {"-v", "error", "-select_streams", "v", "-show_streams", "-of", "json", path});
    probe.waitForFinished(60000);
    const QJsonObject stream = QJsonDocument::fromJson(probe.readAllStandardOutput())
                                   .object()
                                   .value("streams")
                                   .toArray()
                                   .at(0)
                                   .toObject();
    return {stream.value("nb_frames").toString().toInt(),
        stream.value("duration").toString().toDouble()};
}

// Pictures the page has painted so far, from what its process printed since the last call.
int pagePainted();

// `painted`: pictures the page painted while the recorder ran.
void report(benchmark::State& state, const QString& path, double seconds, double cpu, int painted,
    bool missable = true)
{
    const auto [frames, length] = framesAndLength(path);
    state.counters["fps_written"] = frames / seconds;
    if (missable) {
        state.counters["dropped_pct"] = 100.0 * (1.0 - frames / (seconds * 60.0));
        state.counters["page_fps"] = painted / seconds;
        if (painted > 0)
            state.counters["missed_pct"]
                = 100.0 * (1.0 - std::min(frames, painted) / double(painted));
        // Per picture that brought something new: a recorder that writes a picture at every
        // slot also writes copies of the page between two of its paints, which cost it
        // little to encode and make its cost per picture look smaller.
        if (const int fresh = std::min(frames, painted); fresh > 0)
            state.counters["cpu_ms_per_new_picture"] = 1000.0 * cpu / fresh;
    }
    state.counters["cpu_s"] = cpu;
    state.counters["cpu_ms_per_picture"] = frames > 0 ? 1000.0 * cpu / frames : 0;
    state.counters["length_s"] = length;
}

double ourCpu = 0;
// The same for the running program, when it recorded in this run.
double programCpu = 0;

// The nice level our recording threads take where they may.
constexpr int kRecordingNice = -10;

// Counts the damage reports the X server makes on the whole screen, on a connection of
// its own: every repaint of any window is one or more.
class DamageCount
{
public:
    DamageCount()
        : conn_(xcb_connect(nullptr, nullptr))
    {
        const xcb_query_extension_reply_t* extension
            = xcb_get_extension_data(conn_, &xcb_damage_id);
        if (!extension || !extension->present)
            return;
        std::free(xcb_damage_query_version_reply(conn_,
            xcb_damage_query_version(conn_, XCB_DAMAGE_MAJOR_VERSION, XCB_DAMAGE_MINOR_VERSION),
            nullptr));
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(conn_)).data->root;
        damage_ = xcb_generate_id(conn_);
        xcb_damage_create(conn_, damage_, root, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
        event_ = uint8_t(extension->first_event + XCB_DAMAGE_NOTIFY);
        xcb_flush(conn_);
    }
    ~DamageCount() { xcb_disconnect(conn_); }
    bool valid() const { return damage_ != 0; }
    // The reports that came in since the last call.
    int take()
    {
        int count = 0;
        bounds_ = QRect();
        while (xcb_generic_event_t* event = xcb_poll_for_event(conn_)) {
            if ((event->response_type & 0x7f) == event_) {
                const auto* notify = reinterpret_cast<const xcb_damage_notify_event_t*>(event);
                bounds_ |= QRect(
                    notify->area.x, notify->area.y, notify->area.width, notify->area.height);
                ++count;
            }
            std::free(event);
        }
        return count;
    }
    // Where those reports lay, all together.
    QRect bounds() const { return bounds_; }

private:
    xcb_connection_t* conn_;
    uint32_t damage_ = 0;
    uint8_t event_ = 0;
    QRect bounds_;
};

// The movies under `folder`: the finished ones, or those still being written, which
// carry a hidden name of their own until they are finished.
QStringList moviesUnder(const QString& folder, bool writing)
{
    QStringList found;
    QDirIterator it(folder, {writing ? "*.recording" : "*.mp4"}, QDir::Files | QDir::Hidden,
        QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    return found;
}

// The page shown on the screen, in a process of its own; replaced when the other kind is
// asked for.
QProcess* content = nullptr;
bool contentStill = false;
void showPage(bool still)
{
    if (content && contentStill == still)
        return;
    if (content) {
        content->kill();
        content->waitForFinished();
        delete content;
    }
    content = new QProcess;
    contentStill = still;
    content->start(QCoreApplication::applicationFilePath(), {still ? "--still" : "--flicker"});
    content->waitForStarted();
    QTest::qWait(1500);
}

int pagePainted()
{
    static int last = 0;
    if (!content)
        return last;
    // Outside the event loop (while ffmpeg runs) nothing reads the pipe on its own.
    content->waitForReadyRead(100);
    const QList<QByteArray> lines = content->readAllStandardOutput().trimmed().split('\n');
    for (auto it = lines.rbegin(); it != lines.rend(); ++it)
        if (it->startsWith("painted ")) {
            last = it->mid(8).toInt();
            break;
        }
    return last;
}

// The recorder's own account of a recording, from its log, as counters: pictures grabbed
// and found unchanged per second, the pictures the writer's full queue turned away
// (queue_full), where a grab's time went (waiting for the display, converting the picture
// before: the two overlap) and why grabs came late: how late they began, and how long the
// grabbing thread waited for a processor and ran, per grab. Returns the slots that no grab
// served or whose picture the full queue turned away.
double readRecordingLog(benchmark::State& state, const QStringList& log, double seconds)
{
    static const QRegularExpression ended(QStringLiteral("recording ended: .*, (\\d+) dropped"));
    static const QRegularExpression steps(
        QStringLiteral("recording steps: (\\d+) grabs \\((\\d+) unchanged\\), waiting for the "
                       "display ([\\d.]+) ms and converting ([\\d.]+) ms a grab, longest pause "
                       "between grabs (\\d+) ms"));
    static const QRegularExpression timing(
        QStringLiteral("recording timing: grabs began ([\\d.]+) ms late on average \\(at most "
                       "([\\d.]+) ms\\), the grabbing thread waited ([\\d.]+) ms for a "
                       "processor and ran ([\\d.]+) ms a grab, (\\d+) slots had no picture"));
    double skipped = 0;
    double turnedAway = 0;
    for (const QString& line : log) {
        if (const auto match = ended.match(line); match.hasMatch())
            state.counters["queue_full"] = turnedAway = match.captured(1).toDouble();
        if (const auto match = timing.match(line); match.hasMatch()) {
            state.counters["late_ms"] = match.captured(1).toDouble();
            state.counters["late_max_ms"] = match.captured(2).toDouble();
            state.counters["runq_ms"] = match.captured(3).toDouble();
            state.counters["run_ms"] = match.captured(4).toDouble();
            skipped = match.captured(5).toDouble();
        }
        if (const auto match = steps.match(line); match.hasMatch()) {
            state.counters["grabs_per_s"] = match.captured(1).toDouble() / seconds;
            // Slots with no grab at all: those the recorder itself missed. A grab that
            // found the screen unchanged since the one before writes nothing, and the
            // page may well paint twice between two grabs.
            state.counters["not_grabbed_pct"]
                = 100.0 * (1.0 - match.captured(1).toDouble() / (seconds * 60.0));
            state.counters["unchanged_per_s"] = match.captured(2).toDouble() / seconds;
            state.counters["display_ms"] = match.captured(3).toDouble();
            state.counters["convert_ms"] = match.captured(4).toDouble();
            state.counters["longest_pause_ms"] = match.captured(5).toDouble();
        }
    }
    return skipped + turnedAway;
}

void BM_ScreenRecorder(benchmark::State& state, bool still)
{
    showPage(still);
    QTemporaryDir dir;
    auto input = GlobalInputMonitor::create();
    RecordingStatus status;
    ScreenRecorder recorder(*input, status, {dir.path(), dir.path()});
    QString path;
    QObject::connect(&recorder, &ScreenRecorder::finished, [&](const QString& p) { path = p; });
    for (auto _ : state) {
        const double cpu0 = ProcessStats::cpuSeconds(::getpid());
        const int painted0 = pagePainted();
        recorder.start(QApplication::primaryScreen(), std::nullopt, false);
        if (!QTest::qWaitFor([&] { return recorder.isRecording(); }, 5000)) {
            state.SkipWithError("the recording did not start");
            return;
        }
        QElapsedTimer timer;
        timer.start();
        QTest::qWait(kSeconds * 1000);
        state.counters["nice_ours"] = ProcessStats::lowestThreadNice(::getpid());
        recorder.stop();
        const double seconds = timer.elapsed() / 1000.0;
        const int painted = pagePainted() - painted0;
        if (!QTest::qWaitFor([&] { return !path.isEmpty(); }, 30000)) {
            state.SkipWithError("the recording did not finish");
            return;
        }
        ourCpu = ProcessStats::cpuSeconds(::getpid()) - cpu0;
        programCpu = 0;
        // Slots that no grab served, or whose picture the full queue turned away.
        const double missed = readRecordingLog(state, debugLogLines(), seconds);
        if (!still)
            state.counters["slots_missed_pct"]
                = 100.0 * missed / (seconds * FrameSlots::kFrameRate);
        report(state, path, seconds, ourCpu, painted, !still);
    }
}

// The running program records the whole screen from its "recfull" command to its
// "recstop", as its record hot key would.
void BM_Program(benchmark::State& state, bool still)
{
    showPage(still);
    AppProcess app;
    if (!app.isValid() || !app.useOwnHomeAndRuntimeFolder()) {
        state.SkipWithError("no home for the program");
        return;
    }
    app.setSetting(QStringLiteral("onboarded"), true);
    app.enableCommands();
    if (!app.startAndWait()) {
        state.SkipWithError("the program did not start");
        return;
    }
    const QString home = app.path(QStringLiteral("home"));
    const qint64 pid = app.process().processId();
    DamageCount damage;
    for (auto _ : state) {
        const QStringList before = moviesUnder(home, false);
        const double cpu0 = ProcessStats::cpuSeconds(pid);
        app.send("recfull\n");
        if (!QTest::qWaitFor([&] { return !moviesUnder(home, true).isEmpty(); }, 30000)) {
            state.SkipWithError("the recording did not start");
            return;
        }
        damage.take();
        const int painted0 = pagePainted();
        QElapsedTimer timer;
        timer.start();
        QTest::qWait(kSeconds * 1000);
        state.counters["nice_ours"] = ProcessStats::lowestThreadNice(pid);
        const int damaged = damage.take();
        app.send("recstop\n");
        const double seconds = timer.elapsed() / 1000.0;
        const int painted = pagePainted() - painted0;
        QString path;
        if (!QTest::qWaitFor(
                [&] {
                    const QStringList now = moviesUnder(home, false);
                    for (const QString& movie : now)
                        if (!before.contains(movie))
                            path = movie;
                    return !path.isEmpty() && moviesUnder(home, true).isEmpty();
                },
                60000)) {
            state.SkipWithError("the recording did not finish");
            return;
        }
        programCpu = ProcessStats::cpuSeconds(pid) - cpu0;
        if (damage.valid()) {
            state.counters["damage_per_s"] = damaged / seconds;
            // How much of the screen they cover: the pill's dot alone, or more.
            state.counters["damage_bounds_px"]
                = double(damage.bounds().width()) * damage.bounds().height();
        }
        // The program's own account of the grabs, from its log (read after the CPU time),
        // once it has logged the end: the movie is in place a moment before the
        // recording thread reports back with the pictures it turned away.
        QStringList log;
        if (app.awaitLogLine(QStringLiteral("recording ended"), 10000, &log)) {
            const double missed = readRecordingLog(state, log, seconds);
            if (!still)
                state.counters["slots_missed_pct"]
                    = 100.0 * missed / (seconds * FrameSlots::kFrameRate);
        }
        // The movie runs on until the program reads the stop, a few tenths later: its own
        // length is the time recorded.
        report(state, path, std::max(seconds, framesAndLength(path).second), programCpu, painted,
            !still);
        QFile::remove(path);
    }
    app.stop();
}

void BM_FfmpegX11grab(benchmark::State& state, bool still)
{
    showPage(still);
    QTemporaryDir dir;
    const QString path = dir.filePath("ffmpeg.mp4");
    const QSize size = QApplication::primaryScreen()->geometry().size();
    for (auto _ : state) {
        const double cpu0 = ProcessStats::cpuSeconds(::getpid(), true);
        const int painted0 = pagePainted();
        QProcess ffmpeg;
        // At the priority our recording threads take, where the system allows it.
        ffmpeg.setChildProcessModifier([] { setpriority(PRIO_PROCESS, 0, kRecordingNice); });
        DamageCount damage;
        QElapsedTimer timer;
        timer.start();
        ffmpeg.start("ffmpeg",
            {"-v", "error", "-f", "x11grab", "-framerate", "60", "-video_size",
                QStringLiteral("%1x%2").arg(size.width()).arg(size.height()), "-i",
                qEnvironmentVariable("DISPLAY"), "-t", QString::number(kSeconds), "-c:v", "libx264",
                "-preset", "ultrafast", "-x264-params", "scenecut=0:8x8dct=1", "-profile:v", "high",
                "-g", "120", "-b:v", QString::number(size.width() * size.height() * 6), "-pix_fmt",
                "yuv420p", "-movflags", "+faststart",
                // Only the pictures grabbed: by default the file's constant rate is made up
                // with copies of the last one, which would hide the ones it missed.
                "-fps_mode", "passthrough", "-y", path});
        ffmpeg.waitForStarted();
        state.counters["nice_ffmpeg"] = ProcessStats::lowestThreadNice(ffmpeg.processId());
        ffmpeg.waitForFinished((kSeconds + 30) * 1000);
        const double seconds = timer.elapsed() / 1000.0;
        if (damage.valid())
            state.counters["damage_per_s"] = damage.take() / seconds;
        const double cpu = ProcessStats::cpuSeconds(::getpid(), true) - cpu0;
        const int painted = pagePainted() - painted0;
        report(state, path, std::min<double>(seconds, kSeconds), cpu, painted, !still);
        // The library is measured first, then the program, then ffmpeg.
        state.counters["ratio_ours_to_ffmpeg"] = cpu > 0 ? ourCpu / cpu : 0;
        if (programCpu > 0)
            state.counters["ratio_program_to_ffmpeg"] = cpu > 0 ? programCpu / cpu : 0;
    }
}

} // namespace

int main(int argc, char** argv)
{
    setUpAllocator();
    QApplication app(argc, argv);
    if (argc > 1 && (QByteArray(argv[1]) == "--flicker" || QByteArray(argv[1]) == "--still"))
        return runFlicker(QByteArray(argv[1]) == "--still");

    for (const bool still : {false, true}) {
        const std::string page = still ? "/still" : "/scrolling";
        benchmark::RegisterBenchmark(
            ("ScreenRecorder/1080p60" + page).c_str(), BM_ScreenRecorder, still)
            ->Iterations(1)
            ->Unit(benchmark::kSecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("Velmoratix/1080p60" + page).c_str(), BM_Program, still)
            ->Iterations(1)
            ->Unit(benchmark::kSecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(
            ("ffmpeg_x11grab/1080p60" + page).c_str(), BM_FfmpegX11grab, still)
            ->Iterations(1)
            ->Unit(benchmark::kSecond)
            ->UseRealTime();
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (content) {
        content->kill();
        content->waitForFinished();
        delete content;
    }
    return 0;
}
