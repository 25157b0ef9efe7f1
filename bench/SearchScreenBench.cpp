// Searching a history of 10,000 clips (and, for this program, 100,000) end to end, as a user sees
// it: the search window is opened, six keys are typed one after the other, and the screen over the
// window is watched until it has stopped changing. The figure is the time from the last key sent to
// the last change seen on the screen. The same 10,000 texts and the same keys in CopyQ's main
// window (typing into its list filters it), in the same session, beside it.
//
// Needs CopyQ (apt-get install copyq), xdotool and a desktop session; run it inside one:
//   scripts/x11-session.sh build/bench/search_screen_bench
#include "bench/BenchSubject.h"
#include "bench/ProcessStats.h"
#include "bench/SeededHistory.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>
#include <csignal>

namespace
{

constexpr int kClips = 10000;
const QString kWord = QStringLiteral("recipe");

// A program in a home of its own, with its command line run in the same home.
struct Program : BenchSubject {
    bool start(const QString& program) { return BenchSubject::start(program, {}); }
    // A command line of the same program in the same home, run to its end.
    int run(const QString& program, const QStringList& arguments)
    {
        QProcess p;
        p.setProcessEnvironment(environment());
        p.start(program, arguments);
        if (!p.waitForFinished(120000))
            return -1;
        return p.exitCode();
    }
};

int xdotool(const QStringList& arguments)
{
    return QProcess::execute(QStringLiteral("xdotool"), arguments);
}

QImage grab(const QRect& area)
{
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
        .toImage();
}

// Whether `a` and `b` differ in more than a text caret: a blinking caret changes a column
// a pixel or two wide, and is not the search's doing.
bool changed(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return true;
    int left = a.width();
    int right = -1;
    for (int y = 0; y < a.height(); ++y) {
        const auto* p = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* q = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            if (p[x] != q[x]) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    return right - left >= 3;
}

// Watches `area`, as it was `before`, until it has not changed for a second; the time of
// its last change since `since`, in ms.
qint64 lastChange(const QRect& area, QImage shown, const QElapsedTimer& since)
{
    qint64 last = 0;
    QElapsedTimer quiet;
    quiet.start();
    while (quiet.elapsed() < 1000 && since.elapsed() < 10000) {
        const QImage now = grab(area);
        if (changed(now, shown)) {
            last = since.elapsed();
            quiet.restart();
        }
        shown = now;
    }
    return last;
}

// Types the word key by key, as a quick typist does, and measures from the moment the
// last key is sent. `name` names the screenshot of the result, for a look afterwards.
double typeAndWatch(const QRect& area, const QString& name)
{
    // Whatever the earlier keys still change on screen after the last one counts too.
    const QImage before = grab(area);
    for (qsizetype i = 0; i + 1 < kWord.size(); ++i) {
        xdotool({"key", QString(kWord[i])});
        QThread::msleep(40);
    }
    QElapsedTimer sinceLastKey;
    sinceLastKey.start();
    xdotool({"key", QString(kWord.back())});
    const double ms = double(lastChange(area, before, sinceLastKey));
    grab(area).save(QDir::temp().filePath(name + QStringLiteral("-search.png")));
    return ms;
}

void BM_SearchToScreen_Velmoratix(benchmark::State& state)
{
    Program app;
    if (!SeededHistory::write(QDir(app.home.path()), int(state.range(0)))) {
        state.SkipWithError("could not write the history");
        return;
    }
    if (!app.start(BenchSubject::program(VX_EXECUTABLE))) {
        state.SkipWithError("could not start the program");
        return;
    }
    // Up, with its history loaded.
    QThread::sleep(2);
    ProcessStats::waitForQuiet(app.pid(), 500, 60000);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // The open panel hangs from the top centre.
    const QRect panel(screen.center().x() - 420, screen.top(), 840, 380);
    for (auto _ : state) {
        xdotool({"key", "shift+super+v"});
        QThread::msleep(1500);
        const double ms = typeAndWatch(panel, QStringLiteral("velmoratix"));
        state.SetIterationTime(ms / 1000);
        xdotool({"key", "Escape"});
        QThread::msleep(800);
    }
}
BENCHMARK(BM_SearchToScreen_Velmoratix)
    ->Arg(kClips)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

void BM_SearchToScreen_CopyQ(benchmark::State& state)
{
    const QString copyq = QStandardPaths::findExecutable("copyq");
    if (copyq.isEmpty()) {
        state.SkipWithError("CopyQ is not installed (apt-get install copyq)");
        return;
    }
    Program app;
    if (!app.start(copyq)) {
        state.SkipWithError("could not start CopyQ");
        return;
    }
    QThread::sleep(3);
    // CopyQ keeps 200 items unless told otherwise.
    app.run(copyq, {"config", "maxitems", QString::number(kClips)});
    for (int from = kClips - 1; from >= 0; from -= 500) {
        QStringList texts = {"add"};
        for (int i = from; i > from - 500 && i >= 0; --i)
            texts.append(SeededHistory::clipText(i));
        app.run(copyq, texts);
    }
    QThread::sleep(2);
    for (auto _ : state) {
        app.run(copyq, {"show"});
        QThread::msleep(1500);
        QProcess search;
        search.start("xdotool", {"search", "--onlyvisible", "--class", "copyq"});
        search.waitForFinished(5000);
        const QString id = QString::fromUtf8(search.readAllStandardOutput()).split('\n').value(0);
        QProcess geometry;
        geometry.start("xdotool", {"getwindowgeometry", "--shell", id});
        geometry.waitForFinished(5000);
        QRect window = QGuiApplication::primaryScreen()->geometry();
        QHash<QString, int> g;
        for (const QString& line : QString::fromUtf8(geometry.readAllStandardOutput()).split('\n'))
            g.insert(line.section('=', 0, 0), line.section('=', 1).toInt());
        if (g.value("WIDTH") > 0)
            window = QRect(g.value("X"), g.value("Y"), g.value("WIDTH"), g.value("HEIGHT"));
        const double ms = typeAndWatch(window, QStringLiteral("copyq"));
        state.SetIterationTime(ms / 1000);
        xdotool({"key", "Escape"});
        app.run(copyq, {"hide"});
        QThread::msleep(800);
    }
}
BENCHMARK(BM_SearchToScreen_CopyQ)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
