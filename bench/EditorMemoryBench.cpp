// Resident memory of the running program over editors opened and closed one after the
// other, as every capture opens one: a 128×128 PNG in the image editor, a one-second movie
// in the video editor, each opened through the debug command channel as the tray's open
// item does and closed as a user closes it, by the window manager's close (WM_DELETE_WINDOW
// to the window that appeared). The reference, for scale, is the same number of window
// snapshots (`snapshot:`) in the same program: a round trip through the program that opens
// no window. After a warm-up of VX_WARMUP rounds (default 10) the resident memory is read
// once the program has used no CPU time for half a second, then again after VX_ROUNDS more
// (default 100). The measure starts once the program has opened the movie libraries it opens
// on a worker after its start (a one-time cost). Counters:
//   kib_per_round     (rss after − rss before) / rounds, what each open and close keeps;
//   rss_before_mib, rss_after_mib;
//   ratio             rss after / rss before: 1 when an editor gives its memory back.
//   scripts/x11-session.sh build/bench/editor_memory_bench
// VX_SUBJECT names another build of the program to measure in place of this one.
#include "bench/OffscreenMain.h"
#include "bench/ProcessStats.h"
#include "bench/TrayDock.h"
#include "support/AppProcess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <vector>
#include <xcb/xcb.h>

namespace
{

// The program's top-level windows as the window manager lists them, and their closing.
class ClientWindows
{
public:
    ClientWindows()
        : connection_(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(connection_))
            return;
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        clientList_ = atom("_NET_CLIENT_LIST");
        pid_ = atom("_NET_WM_PID");
        protocols_ = atom("WM_PROTOCOLS");
        deleteWindow_ = atom("WM_DELETE_WINDOW");
    }
    ~ClientWindows() { xcb_disconnect(connection_); }
    ClientWindows(const ClientWindows&) = delete;
    ClientWindows& operator=(const ClientWindows&) = delete;

    bool isValid() const { return root_ != XCB_WINDOW_NONE && clientList_ != XCB_ATOM_NONE; }

    std::vector<xcb_window_t> of(qint64 pid)
    {
        std::vector<xcb_window_t> windows;
        xcb_get_property_reply_t* reply = xcb_get_property_reply(connection_,
            xcb_get_property(connection_, 0, root_, clientList_, XCB_ATOM_WINDOW, 0, 4096),
            nullptr);
        if (!reply)
            return windows;
        const auto* list = static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
        const int count = xcb_get_property_value_length(reply) / int(sizeof(xcb_window_t));
        for (int i = 0; i < count; ++i)
            if (windowProcess(connection_, pid_, list[i]) == pid)
                windows.push_back(list[i]);
        free(reply);
        std::sort(windows.begin(), windows.end());
        return windows;
    }

    // As the window manager's close button asks a window to close.
    void close(xcb_window_t window)
    {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = protocols_;
        message.data.data32[0] = deleteWindow_;
        message.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT,
            reinterpret_cast<const char*>(&message));
        xcb_flush(connection_);
    }

private:
    xcb_atom_t atom(const char* name)
    {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 0, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return found;
    }

    xcb_connection_t* connection_;
    xcb_window_t root_ = XCB_WINDOW_NONE;
    xcb_atom_t clientList_ = XCB_ATOM_NONE, pid_ = XCB_ATOM_NONE, protocols_ = XCB_ATOM_NONE,
               deleteWindow_ = XCB_ATOM_NONE;
};

// Asks `windows` until `done` holds for them, at most 60 s.
template <typename Done>
std::optional<std::vector<xcb_window_t>> awaitWindows(ClientWindows& x, qint64 pid, Done done)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 60000) {
        std::vector<xcb_window_t> now = x.of(pid);
        if (done(now))
            return now;
        QThread::msleep(20);
    }
    return std::nullopt;
}

// Waits until the program has opened its movie libraries (FFmpeg's libavformat is mapped):
// it opens them once, on a worker, seconds after it has started.
bool awaitWarm(qint64 pid)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 60000) {
        QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
        if (!maps.open(QIODevice::ReadOnly))
            return false;
        if (maps.readAll().contains("libavformat"))
            return true;
        QThread::msleep(100);
    }
    return false;
}

QTemporaryDir& fixtures()
{
    static QTemporaryDir dir;
    return dir;
}

// The picture and the movie, made once.
bool makeFixtures()
{
    static const bool made = [] {
        QImage picture(128, 128, QImage::Format_RGB32);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                picture.setPixel(x, y, qRgb(x * 2, y * 2, (x ^ y) * 2));
        return picture.save(fixtures().filePath("picture.png"))
            && QProcess::execute("ffmpeg",
                   {"-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc2=s=320x240:r=30:d=1",
                       "-c:v", "libx264", "-pix_fmt", "yuv420p", fixtures().filePath("movie.mp4")})
            == 0;
    }();
    return made;
}

enum class Round { snapshot, imageEditor, videoEditor };

// One round of `kind`; false when the program did not do it within a minute.
bool oneRound(AppProcess& app, ClientWindows& x, qint64 pid, Round kind, int index)
{
    if (kind == Round::snapshot) {
        const QString folder = app.path(QStringLiteral("snap-%1").arg(index % 2));
        // The dump's text file is written last.
        QFile::remove(folder + "/windows.txt");
        app.send("snapshot:" + folder.toUtf8() + "\n");
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 60000) {
            if (QFile::exists(folder + "/windows.txt"))
                return true;
            QThread::msleep(20);
        }
        return false;
    }
    const std::vector<xcb_window_t> before = x.of(pid);
    const QByteArray command = kind == Round::imageEditor
        ? "editor:" + fixtures().filePath("picture.png").toUtf8()
        : "video:" + fixtures().filePath("movie.mp4").toUtf8();
    app.send(command + "\n");
    const auto opened = awaitWindows(
        x, pid, [&](const std::vector<xcb_window_t>& now) { return now.size() > before.size(); });
    if (!opened)
        return false;
    std::vector<xcb_window_t> fresh;
    std::set_difference(
        opened->begin(), opened->end(), before.begin(), before.end(), std::back_inserter(fresh));
    // The editor's first paint done, as a user sees it before closing it.
    QThread::msleep(kind == Round::videoEditor ? 300 : 100);
    for (xcb_window_t window : fresh)
        x.close(window);
    return awaitWindows(x, pid, [&](const std::vector<xcb_window_t>& now) {
        return now == before;
    }).has_value();
}

double mib(long kib)
{
    return double(kib) / 1024.0;
}

void BM_OpenAndClose(benchmark::State& state)
{
    const auto kind = Round(state.range(0));
    state.SetLabel(kind == Round::snapshot
            ? "snapshot (reference)"
            : (kind == Round::imageEditor ? "image editor, 128x128 PNG" : "video editor, 1 s"));
    ClientWindows x;
    if (!x.isValid()) {
        state.SkipWithError("needs a window manager: run inside scripts/x11-session.sh");
        return;
    }
    if (!makeFixtures()) {
        state.SkipWithError("could not make the picture and the movie (ffmpeg)");
        return;
    }
    const int warmup
        = qEnvironmentVariableIsSet("VX_WARMUP") ? qEnvironmentVariableIntValue("VX_WARMUP") : 10;
    const int rounds = std::max(1, qEnvironmentVariableIntValue("VX_ROUNDS") ?: 100);
    for (auto _ : state) {
        AppProcess app;
        app.setSetting("onboarded", true);
        app.enableCommands();
        if (!app.startAndWait()) {
            state.SkipWithError("the program did not start");
            break;
        }
        const qint64 pid = app.process().processId();
        // The libraries the program opens on a worker some seconds after its start are
        // loaded before the measure begins: theirs is a one-time cost of the start.
        if (!awaitWarm(pid)) {
            state.SkipWithError("the program did not open its movie libraries within a minute");
            break;
        }
        ProcessStats::awaitQuiet(pid, 500);
        bool ok = true;
        for (int i = 0; ok && i < warmup; ++i)
            ok = oneRound(app, x, pid, kind, i);
        ProcessStats::awaitQuiet(pid, 500);
        const long before = ProcessStats::residentKiB(pid);
        for (int i = 0; ok && i < rounds; ++i)
            ok = oneRound(app, x, pid, kind, i);
        ProcessStats::awaitQuiet(pid, 500);
        const long after = ProcessStats::residentKiB(pid);
        if (!ok) {
            state.SkipWithError("an editor did not open or close within a minute");
            break;
        }
        state.counters["kib_per_round"] = double(after - before) / rounds;
        state.counters["rss_before_mib"] = mib(before);
        state.counters["rss_after_mib"] = mib(after);
        state.counters["ratio"] = double(after) / double(before);
    }
}
BENCHMARK(BM_OpenAndClose)
    ->DenseRange(0, 2)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // Not offscreen: the program started inherits this environment and shows its windows.
    QCoreApplication app(argc, argv);
    return runBenchmarks(argc, argv);
}
