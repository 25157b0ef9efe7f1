// Searching a history of 10,000 clips (and, for this program, 100,000) end to end, as a user
// sees it: the search window is opened, then a query is typed key by key and taken back
// again ("thursday", then seven Backspaces), each key sent from this process through XTest
// once the screen has settled after the key before. For every key the figure is the time
// from the key going out to the last change the screen shows over the program's window,
// watched through shared-memory grabs taken back to back from before the key is sent; the
// benchmark reports the median and the worst key. The same texts and the same keys in
// CopyQ's main window (typing into its list filters it), in the same session, beside it.
//
// Needs CopyQ (apt-get install copyq) and a desktop session; run it inside one:
//   scripts/x11-session.sh build/bench/search_screen_bench
#include "bench/BenchSubject.h"
#include "bench/OffscreenMain.h"
#include "bench/ProcessStats.h"
#include "bench/SeededHistory.h"
#include "bench/TrayDock.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QScreen>
#include <QStandardPaths>
#include <QThread>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <vector>
#include <xcb/shm.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

namespace
{

constexpr int kClips = 10000;
// Key symbols of the keys sent.
constexpr xcb_keysym_t kBackSpace = 0xff08;
constexpr xcb_keysym_t kEscape = 0xff1b;
constexpr xcb_keysym_t kShift = 0xffe1;
constexpr xcb_keysym_t kSuper = 0xffeb;
// A key settles once the screen has not changed for this long after it.
constexpr int kQuietMs = 700;
// A key whose screen has not settled by then counts as this long.
constexpr int kGiveUpMs = 10000;

// The keys typed into the search: a query growing key by key, each narrowing the list,
// then taken back, each widening it again.
std::vector<xcb_keysym_t> searchKeys()
{
    std::vector<xcb_keysym_t> keys;
    for (const char c : QByteArray("thursday"))
        keys.push_back(xcb_keysym_t(c));
    keys.insert(keys.end(), 7, kBackSpace);
    return keys;
}

// A connection of the benchmark's own to the X server: keys sent through XTest, the
// programs' windows found by their process, and the screen read through shared memory.
class XSession
{
public:
    XSession()
        : conn_(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(conn_))
            return;
        const xcb_setup_t* setup = xcb_get_setup(conn_);
        root_ = xcb_setup_roots_iterator(setup).data->root;
        minKeycode_ = setup->min_keycode;
        const int count = setup->max_keycode - setup->min_keycode + 1;
        xcb_get_keyboard_mapping_reply_t* map = xcb_get_keyboard_mapping_reply(
            conn_, xcb_get_keyboard_mapping(conn_, setup->min_keycode, uint8_t(count)), nullptr);
        if (map) {
            perKeycode_ = map->keysyms_per_keycode;
            const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
            keysyms_.assign(syms, syms + xcb_get_keyboard_mapping_keysyms_length(map));
            std::free(map);
        }
        pidAtom_ = atom("_NET_WM_PID");
        const xcb_query_extension_reply_t* test = xcb_get_extension_data(conn_, &xcb_test_id);
        const xcb_query_extension_reply_t* shm = xcb_get_extension_data(conn_, &xcb_shm_id);
        valid_ = test && test->present && shm && shm->present && perKeycode_ > 0;
    }
    ~XSession()
    {
        detach();
        xcb_disconnect(conn_);
    }
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    bool isValid() const { return valid_; }

    // Presses and releases the key of `keysym` with `modifiers` (key symbols) held, and
    // waits for the server to have taken the events: on return the key has gone out.
    void key(xcb_keysym_t keysym, const std::vector<xcb_keysym_t>& modifiers = {})
    {
        std::vector<xcb_keycode_t> held;
        for (const xcb_keysym_t m : modifiers)
            held.push_back(keycode(m));
        const xcb_keycode_t code = keycode(keysym);
        const auto fake = [this](uint8_t type, xcb_keycode_t c) {
            xcb_test_fake_input(conn_, type, c, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        };
        for (const xcb_keycode_t m : held)
            fake(XCB_KEY_PRESS, m);
        fake(XCB_KEY_PRESS, code);
        fake(XCB_KEY_RELEASE, code);
        for (auto it = held.rbegin(); it != held.rend(); ++it)
            fake(XCB_KEY_RELEASE, *it);
        std::free(xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr));
    }

    // The largest viewable window of process `pid` outside other programs' windows (a
    // tray icon lies inside the tray's), in screen coordinates; empty when none.
    QRect largestWindow(qint64 pid)
    {
        QRect best;
        search(root_, 0, pid, best);
        return best;
    }

    // Reads `area` of the screen into memory shared with the server; false on failure.
    bool grab(const QRect& area)
    {
        if (area != area_ && !attach(area))
            return false;
        xcb_shm_get_image_reply_t* reply = xcb_shm_get_image_reply(conn_,
            xcb_shm_get_image(conn_, root_, int16_t(area.x()), int16_t(area.y()),
                uint16_t(area.width()), uint16_t(area.height()), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP,
                segment_, 0),
            nullptr);
        const bool read = reply != nullptr;
        std::free(reply);
        return read;
    }
    // The last grab's pixels, 32 bits each, row after row.
    const quint32* pixels() const { return static_cast<const quint32*>(memory_); }
    QImage image() const
    {
        return QImage(
            static_cast<const uchar*>(memory_), area_.width(), area_.height(), QImage::Format_RGB32)
            .copy();
    }

private:
    xcb_atom_t atom(const char* name)
    {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            conn_, xcb_intern_atom(conn_, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return a;
    }
    xcb_keycode_t keycode(xcb_keysym_t keysym) const
    {
        for (size_t i = 0; i < keysyms_.size(); ++i) {
            if (keysyms_[i] == keysym)
                return xcb_keycode_t(minKeycode_ + int(i / size_t(perKeycode_)));
        }
        return 0;
    }
    QRect viewableRect(xcb_window_t window)
    {
        if (!isViewable(conn_, window))
            return {};
        xcb_get_geometry_reply_t* geometry
            = xcb_get_geometry_reply(conn_, xcb_get_geometry(conn_, window), nullptr);
        xcb_translate_coordinates_reply_t* origin = xcb_translate_coordinates_reply(
            conn_, xcb_translate_coordinates(conn_, window, root_, 0, 0), nullptr);
        QRect rect;
        if (geometry && origin)
            rect = QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
        std::free(geometry);
        std::free(origin);
        return rect;
    }
    // `owner` is the process of the nearest ancestor that names one, 0 for none.
    void search(xcb_window_t window, qint64 owner, qint64 pid, QRect& best)
    {
        xcb_query_tree_reply_t* tree
            = xcb_query_tree_reply(conn_, xcb_query_tree(conn_, window), nullptr);
        if (!tree)
            return;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
            const qint64 childPid = windowProcess(conn_, pidAtom_, children[i]);
            if (childPid == pid && (owner == 0 || owner == pid)) {
                const QRect rect = viewableRect(children[i]);
                if (qint64(rect.width()) * rect.height() > qint64(best.width()) * best.height())
                    best = rect;
            } else {
                search(children[i], childPid != 0 ? childPid : owner, pid, best);
            }
        }
        std::free(tree);
    }
    bool attach(const QRect& area)
    {
        detach();
        const int id = shmget(
            IPC_PRIVATE, size_t(area.width()) * size_t(area.height()) * 4, IPC_CREAT | 0600);
        if (id < 0)
            return false;
        memory_ = shmat(id, nullptr, 0);
        // Gone once both sides have let go of it.
        shmctl(id, IPC_RMID, nullptr);
        if (memory_ == reinterpret_cast<void*>(-1)) {
            memory_ = nullptr;
            return false;
        }
        segment_ = xcb_generate_id(conn_);
        xcb_generic_error_t* error
            = xcb_request_check(conn_, xcb_shm_attach_checked(conn_, segment_, uint32_t(id), 0));
        if (error) {
            std::free(error);
            shmdt(memory_);
            memory_ = nullptr;
            return false;
        }
        area_ = area;
        return true;
    }
    void detach()
    {
        if (!memory_)
            return;
        xcb_shm_detach(conn_, segment_);
        xcb_flush(conn_);
        shmdt(memory_);
        memory_ = nullptr;
        area_ = {};
    }

    xcb_connection_t* conn_;
    xcb_window_t root_ = XCB_WINDOW_NONE;
    xcb_atom_t pidAtom_ = XCB_ATOM_NONE;
    int minKeycode_ = 0;
    int perKeycode_ = 0;
    std::vector<xcb_keysym_t> keysyms_;
    bool valid_ = false;
    xcb_shm_seg_t segment_ = 0;
    void* memory_ = nullptr;
    QRect area_;
};

// Whether two screen readings of `width` pixels a row differ in more than a text caret: a
// blinking caret changes a column a pixel or two wide, and is not the search's doing.
bool changed(const std::vector<quint32>& a, const quint32* b, int width)
{
    int left = width;
    int right = -1;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i]) {
            const int x = int(i % size_t(width));
            left = std::min(left, x);
            right = std::max(right, x);
        }
    }
    return right - left >= 3;
}

// What the watch saw of one key: when the screen last changed after it went out (-1 when
// it never changed), and whether it settled in time.
struct Watch {
    double lastChangeMs = -1;
    bool settled = false;
};

// Reads `area` back to back until it has not changed for kQuietMs. `send` is called once
// the first reading is in hand; the clock starts just before it. A change is timed at the
// end of the reading that shows it, so it may count up to one reading late, never early.
Watch watch(XSession& x, const QRect& area, const std::function<void()>& send)
{
    Watch result;
    if (!x.grab(area))
        return result;
    const size_t pixels = size_t(area.width()) * size_t(area.height());
    std::vector<quint32> shown(x.pixels(), x.pixels() + pixels);
    QElapsedTimer clock;
    clock.start();
    send();
    qint64 lastChangeNs = -1;
    while (clock.elapsed() < kGiveUpMs) {
        if (!x.grab(area))
            return result;
        const qint64 now = clock.nsecsElapsed();
        if (changed(shown, x.pixels(), area.width())) {
            lastChangeNs = now;
            shown.assign(x.pixels(), x.pixels() + pixels);
        } else if (now - std::max<qint64>(lastChangeNs, 0) >= qint64(kQuietMs) * 1000000) {
            result.settled = true;
            break;
        }
    }
    result.lastChangeMs = lastChangeNs < 0 ? -1 : double(lastChangeNs) / 1e6;
    return result;
}

// Per-key times over all iterations, reported as the median and the worst.
struct KeyTimes {
    std::vector<double> ms;
    int unseen = 0;
    int unsettled = 0;
    // The first key after the window's first opening, apart: work a program leaves for
    // its first key shows there and nowhere else. -1 until seen.
    double firstKeyMs = -1;

    // Types the search keys into the focused window, watching `area`; `name` names a
    // screenshot of the first key's result, for a look afterwards.
    void type(XSession& x, const QRect& area, const QString& name)
    {
        const std::vector<xcb_keysym_t> keys = searchKeys();
        for (size_t i = 0; i < keys.size(); ++i) {
            const Watch w = watch(x, area, [&] { x.key(keys[i]); });
            if (i == 0)
                x.image().save(QDir::temp().filePath(name + QStringLiteral("-search.png")));
            if (w.lastChangeMs < 0) {
                ++unseen;
                continue;
            }
            // A key still changing the screen when the watch gave up counts as the whole
            // watch: not less than it took.
            unsettled += w.settled ? 0 : 1;
            ms.push_back(w.settled ? w.lastChangeMs : double(kGiveUpMs));
            if (i == 0 && firstKeyMs < 0)
                firstKeyMs = ms.back();
        }
    }
    void report(benchmark::State& state) const
    {
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        const size_t n = sorted.size();
        const double median
            = n == 0 ? -1 : (n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2);
        state.counters["median_ms"] = median;
        state.counters["worst_ms"] = n == 0 ? -1 : sorted.back();
        state.counters["keys"] = double(n);
        state.counters["first_key_ms"] = firstKeyMs;
        // Keys after which nothing changed on screen: not in the figures, and a sign that
        // the window had not the focus or the watched area missed the list.
        state.counters["keys_unseen"] = unseen;
        state.counters["keys_unsettled"] = unsettled;
    }
};

// Opens `pid`'s window with `open` and waits for it to show and for the screen over it
// to settle; the area to watch then, empty when nothing showed within 10 s. A window
// already mapped (the notch's panel, opening from the notch) must change on screen.
QRect openedArea(XSession& x, qint64 pid, const std::function<void()>& open)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const auto shown = [&] { return x.largestWindow(pid).intersected(screen); };
    QRect area = shown();
    if (area.height() >= 100) {
        const Watch opening = watch(x, area, open);
        return opening.lastChangeMs >= 0 && opening.settled ? shown() : QRect();
    }
    open();
    QElapsedTimer opening;
    opening.start();
    while ((area = shown()).height() < 100) {
        if (opening.elapsed() > 10000)
            return {};
        QThread::msleep(20);
    }
    watch(x, area, [] {});
    return shown();
}

void BM_SearchToScreen_Velmoratix(benchmark::State& state)
{
    XSession x;
    if (!x.isValid()) {
        state.SkipWithError("the X server lacks XTest or shared-memory images");
        return;
    }
    BenchSubject app;
    if (!SeededHistory::write(QDir(app.home.path()), int(state.range(0)))) {
        state.SkipWithError("could not write the history");
        return;
    }
    if (!app.start(BenchSubject::program(VX_EXECUTABLE), {})) {
        state.SkipWithError("could not start the program");
        return;
    }
    // Up, with its history loaded: its icon docked and its work done.
    TrayDock tray;
    QElapsedTimer starting;
    starting.start();
    while (!tray.isDocked(app.pid()) && starting.elapsed() < 60000)
        QThread::msleep(20);
    ProcessStats::waitForQuiet(app.pid(), 500, 60000);
    KeyTimes times;
    for (auto _ : state) {
        const QRect area = openedArea(x, app.pid(), [&] { x.key('v', {kShift, kSuper}); });
        if (area.isEmpty()) {
            state.SkipWithError("the search panel did not open");
            return;
        }
        QElapsedTimer typing;
        typing.start();
        times.type(x, area, QStringLiteral("velmoratix"));
        state.SetIterationTime(double(typing.elapsed()) / 1000.0);
        state.counters["area_px"] = double(area.width()) * area.height();
        x.key(kEscape);
        QThread::msleep(800);
    }
    times.report(state);
}
BENCHMARK(BM_SearchToScreen_Velmoratix)
    ->Arg(kClips)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

void BM_SearchToScreen_CopyQ(benchmark::State& state)
{
    const QString copyq = QStandardPaths::findExecutable("copyq");
    if (copyq.isEmpty()) {
        state.SkipWithError("CopyQ is not installed (apt-get install copyq)");
        return;
    }
    XSession x;
    if (!x.isValid()) {
        state.SkipWithError("the X server lacks XTest or shared-memory images");
        return;
    }
    BenchSubject app;
    if (!app.start(copyq, {})) {
        state.SkipWithError("could not start CopyQ");
        return;
    }
    // Its command line, in the same home, run to its end.
    const auto run = [&](const QStringList& arguments) {
        QProcess p;
        p.setProcessEnvironment(app.environment());
        p.start(copyq, arguments);
        return p.waitForFinished(120000) && p.exitCode() == 0;
    };
    // Up once its command line answers. CopyQ keeps 200 items unless told otherwise.
    QElapsedTimer up;
    up.start();
    while (!run({"config", "maxitems", QString::number(kClips)}) && up.elapsed() < 30000)
        QThread::msleep(100);
    for (int from = kClips - 1; from >= 0; from -= 500) {
        QStringList texts = {"add"};
        for (int i = from; i > from - 500 && i >= 0; --i)
            texts.append(SeededHistory::clipText(i));
        run(texts);
    }
    ProcessStats::waitForQuiet(app.pid(), 500, 60000);
    KeyTimes times;
    for (auto _ : state) {
        const QRect area = openedArea(x, app.pid(), [&] { run({"show"}); });
        if (area.isEmpty()) {
            state.SkipWithError("CopyQ's window did not show");
            return;
        }
        QElapsedTimer typing;
        typing.start();
        times.type(x, area, QStringLiteral("copyq"));
        state.SetIterationTime(double(typing.elapsed()) / 1000.0);
        state.counters["area_px"] = double(area.width()) * area.height();
        x.key(kEscape);
        run({"hide"});
        QThread::msleep(800);
    }
    times.report(state);
}
BENCHMARK(BM_SearchToScreen_CopyQ)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char** argv)
{
    setUpAllocator();
    QGuiApplication app(argc, argv);
    return runBenchmarks(argc, argv);
}
