// How quickly an area capture answers: from the capture-area hot key to the selector's
// window on the screen, and from Return in the selector to the editor's window on the
// screen. The program runs in a private home; the keys go in through xdotool, and the
// windows are seen as the X server maps them. "xdotool only" times the same key with
// nothing listening, the share of each figure that is xdotool's own start-up.
// Run inside scripts/x11-session.sh.
#include "bench/BenchSubject.h"
#include "bench/OffscreenMain.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>
#include <chrono>
#include <csignal>
#include <map>
#include <xcb/xcb.h>

namespace
{

using Clock = std::chrono::steady_clock;

// Watches the root window for windows being made and shown.
class MapWatch
{
public:
    MapWatch()
        : connection_(xcb_connect(nullptr, nullptr))
    {
        screen_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, screen_->root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(connection_);
    }
    ~MapWatch() { xcb_disconnect(connection_); }

    void drain()
    {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            note(event);
            free(event);
        }
    }
    // Waits until a window that `wanted` accepts is shown; false after `timeout`.
    template <class Wanted> bool awaitMap(Wanted wanted, std::chrono::milliseconds timeout)
    {
        const auto end = Clock::now() + timeout;
        while (Clock::now() < end) {
            xcb_generic_event_t* event = xcb_poll_for_event(connection_);
            if (!event) {
                QThread::usleep(200);
                continue;
            }
            const bool hit = note(event) && wanted(created_[mapped_]);
            free(event);
            if (hit)
                return true;
        }
        return false;
    }
    int screenWidth() const { return screen_->width_in_pixels; }
    int screenHeight() const { return screen_->height_in_pixels; }

    struct Made {
        bool overrideRedirect = false;
        int width = 0;
        int height = 0;
    };

private:
    // Returns whether the event showed a window (then `mapped_` names it).
    bool note(xcb_generic_event_t* event)
    {
        switch (event->response_type & 0x7f) {
        case XCB_CREATE_NOTIFY: {
            auto* e = reinterpret_cast<xcb_create_notify_event_t*>(event);
            created_[e->window] = {bool(e->override_redirect), e->width, e->height};
            return false;
        }
        case XCB_MAP_NOTIFY: {
            auto* e = reinterpret_cast<xcb_map_notify_event_t*>(event);
            mapped_ = e->window;
            created_[e->window].overrideRedirect = e->override_redirect;
            return true;
        }
        default:
            return false;
        }
    }

    xcb_connection_t* connection_;
    xcb_screen_t* screen_ = nullptr;
    std::map<xcb_window_t, Made> created_;
    xcb_window_t mapped_ = 0;
};

void key(const char* combo)
{
    QProcess::execute(QStringLiteral("xdotool"), {"key", combo});
}

void BM_XdotoolOnly(benchmark::State& state)
{
    for (auto _ : state)
        key("shift");
}
BENCHMARK(BM_XdotoolOnly)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_AreaCapture(benchmark::State& state)
{
    BenchSubject app;
    if (!app.start(VX_EXECUTABLE, {})) {
        state.SkipWithError("could not start");
        return;
    }
    QThread::sleep(4);
    key("Escape"); // the first-run window, if it took the keys
    MapWatch watch;
    const int width = watch.screenWidth();
    const int height = watch.screenHeight();
    double toSelector = 0;
    double toEditor = 0;
    int rounds = 0;
    for (auto _ : state) {
        QThread::msleep(300);
        watch.drain();
        auto start = Clock::now();
        key("alt+shift+1");
        if (!watch.awaitMap(
                [&](const MapWatch::Made& w) {
                    return w.overrideRedirect && w.width == width && w.height == height;
                },
                std::chrono::seconds(5))) {
            state.SkipWithError("no selector");
            break;
        }
        const double selector
            = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        QThread::msleep(200);
        watch.drain();
        start = Clock::now();
        key("Return");
        if (!watch.awaitMap([](const MapWatch::Made& w) { return !w.overrideRedirect; },
                std::chrono::seconds(5))) {
            state.SkipWithError("no editor");
            break;
        }
        const double editor
            = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        state.SetIterationTime((selector + editor) / 1000.0);
        toSelector += selector;
        toEditor += editor;
        ++rounds;
        QThread::msleep(300);
        key("alt+F4"); // closes the editor, which has the focus
    }
    if (rounds > 0) {
        state.counters["hotkey_to_selector_ms"] = toSelector / rounds;
        state.counters["return_to_editor_ms"] = toEditor / rounds;
    }
    app.stop();
}
BENCHMARK(BM_AreaCapture)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv)
{
    return runBenchmarks(argc, argv);
}
