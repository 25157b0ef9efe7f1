// The clipboard history's costs at 10,000 clips: loading clips.json, saving it, and
// adding a clip that repeats an old one. Each is set beside a reference doing only the
// bare part of the same work on the same bytes (parsing the JSON, writing the file), so
// the ratio shows what the strict reading, the encoding and the atomic write add.
// BM_CopyDuringSave: at 100,000 clips, a copy landing while the history is being
// written, beside a copy with no save under way, in the same run.
// Runs on Qt's offscreen platform; no display needed.
#include "bench/OffscreenMain.h"
#include "clipboard/ClipboardMonitor.h"
#include "clipboard/ClipboardStore.h"
#include "clipboard/Pasteboard.h"
#include "core/AppSettings.h"
#include "core/JsonFields.h"
#include "core/StoreFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QSettings>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace
{

constexpr int kClips = 10000;

// A history like a real one: mostly texts of varied length, some links, colours,
// images and files, a few pinned, titled or recognised.
QList<ClipItem> history()
{
    QList<ClipItem> items;
    const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-30);
    for (int i = 0; i < kClips; ++i) {
        ClipItem c{.id = QUuid::createUuid(),
            .sourceAppName = QStringLiteral("Firefox"),
            .sourceBundleID = QStringLiteral("firefox"),
            .date = start.addSecs(kClips - i),
            .pinned = i % 97 == 0};
        switch (i % 10) {
        case 0:
            c.kind = ClipKind::link;
            c.text = QStringLiteral("https://example.org/articles/%1?ref=feed").arg(i);
            break;
        case 1:
            c.kind = ClipKind::color;
            c.text = QStringLiteral("#%1").arg(i % 0xffffff, 6, 16, QLatin1Char('0'));
            break;
        case 2:
            c.kind = ClipKind::image;
            c.imageFile = QStringLiteral("%1.png").arg(i, 24, 16, QLatin1Char('0'));
            c.ocrText = QStringLiteral("Invoice %1 total 42.00").arg(i);
            break;
        case 3:
            c.kind = ClipKind::file;
            c.filePaths = QStringList{QStringLiteral("/home/user/Documents/report-%1.pdf").arg(i),
                QStringLiteral("/home/user/Pictures/photo-%1.jpg").arg(i)};
            break;
        default:
            c.kind = ClipKind::text;
            c.text = QStringLiteral("Copied text number %1 ").arg(i).repeated(1 + i % 12);
            if (i % 50 == 0)
                c.title = QStringLiteral("Snippet %1").arg(i);
        }
        c.byteSize = c.text ? c.text->toUtf8().size() : 1000 + i;
        items.append(c);
    }
    return items;
}

struct Fixture {
    QTemporaryDir dir;
    AppSettings settings{
        std::make_unique<QSettings>(dir.filePath("settings.conf"), QSettings::IniFormat), {}};
    Pasteboard pasteboard{QGuiApplication::clipboard()};
    ClipboardMonitor monitor{pasteboard};
    QList<ClipItem> items = history();
    QByteArray json = JsonFields::encodeList(items);

    Fixture()
    {
        settings.setHistoryLimit(kClips);
        QFile f(dir.filePath("clips.json"));
        f.open(QIODevice::WriteOnly);
        f.write(json);
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void BM_LoadClips(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        ClipboardStore store(f.dir.path(), f.settings, f.monitor, f.pasteboard);
        if (store.items().size() != kClips)
            state.SkipWithError("history not loaded");
    }
    state.counters["bytes"] = f.json.size();
}

void BM_LoadReference_ParseOnly(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        QFile file(f.dir.filePath("clips.json"));
        file.open(QIODevice::ReadOnly);
        benchmark::DoNotOptimize(QJsonDocument::fromJson(file.readAll()));
    }
}

void BM_SaveClips(benchmark::State& state)
{
    Fixture& f = fixture();
    const QString path = f.dir.filePath("save.json");
    for (auto _ : state)
        StoreFile::writeAtomically(path, JsonFields::encodeList(f.items));
}

void BM_SaveReference_PlainWrite(benchmark::State& state)
{
    Fixture& f = fixture();
    const QString path = f.dir.filePath("plain.json");
    for (auto _ : state) {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(f.json);
    }
}

// Each round copies the oldest clip again: the longest search, a merge, and a move of
// the whole list, with the history kept at 10,000.
void BM_AddRepeatOfOldest(benchmark::State& state)
{
    Fixture& f = fixture();
    ClipboardStore store(f.dir.path(), f.settings, f.monitor, f.pasteboard);
    for (auto _ : state) {
        ClipItem again = store.items().last();
        again.id = QUuid::createUuid();
        again.date = QDateTime::currentDateTimeUtc();
        store.add(again);
    }
    if (store.items().size() != kClips)
        state.SkipWithError("history size changed");
}

// A clip seen for the first time: the search finds nothing and trimming drops the
// oldest unpinned clip.
void BM_AddNewContent(benchmark::State& state)
{
    Fixture& f = fixture();
    ClipboardStore store(f.dir.path(), f.settings, f.monitor, f.pasteboard);
    int n = 0;
    for (auto _ : state) {
        store.add(ClipItem{.id = QUuid::createUuid(),
            .text = QStringLiteral("brand new %1").arg(n++),
            .date = QDateTime::currentDateTimeUtc()});
    }
}

// add() timed on the main thread: a copy that lands while the 0.6 s save of a long history
// is being written, and one with no save under way.
void BM_CopyDuringSave(benchmark::State& state)
{
    const int count = int(state.range(0));
    QTemporaryDir dir;
    AppSettings settings{
        std::make_unique<QSettings>(dir.filePath("settings.conf"), QSettings::IniFormat), {}};
    settings.setHistoryLimit(count + 1000);
    Pasteboard pasteboard{QGuiApplication::clipboard()};
    ClipboardMonitor monitor{pasteboard};
    {
        QList<ClipItem> items;
        for (int i = 0; i < count; ++i) {
            items.append(ClipItem{.id = QUuid::createUuid(),
                .text = QStringLiteral("Copied text number %1 ").arg(i).repeated(1 + i % 12),
                .sourceAppName = QStringLiteral("Firefox"),
                .date = QDateTime::currentDateTimeUtc().addSecs(-i)});
        }
        QFile file(dir.filePath("clips.json"));
        file.open(QIODevice::WriteOnly);
        file.write(JsonFields::encodeList(items));
    }
    ClipboardStore store(dir.path(), settings, monitor, pasteboard);
    int n = 0;
    const auto copy = [&] {
        QElapsedTimer took;
        took.start();
        store.add(ClipItem{.id = QUuid::createUuid(),
            .text = QStringLiteral("brand new %1").arg(n++),
            .date = QDateTime::currentDateTimeUtc()});
        return double(took.nsecsElapsed()) / 1e6;
    };
    // The first save after the load hands the writer every clip: not what is measured.
    copy();
    store.flush();
    // The save is under way while its part file lies beside clips.json.
    const auto writing = [&] {
        return !QDir(dir.path())
                    .entryList({QStringLiteral("*.part")}, QDir::Files | QDir::Hidden)
                    .isEmpty();
    };
    double during = 0;
    double idle = 0;
    double worst = 0;
    int landed = 0;
    for (auto _ : state) {
        idle += copy();
        store.flush();
        QCoreApplication::processEvents();
        // The save of that copy starts after its delay; the next copy lands while it runs.
        store.scheduleSave();
        QElapsedTimer waited;
        waited.start();
        while (!writing() && waited.elapsed() < 2 * StoreFile::kLongestSpacingMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        const double ms = copy();
        if (!writing()) {
            store.flush();
            continue;
        }
        during += ms;
        worst = std::max(worst, ms);
        ++landed;
        store.flush();
        QCoreApplication::processEvents();
    }
    if (landed == 0) {
        state.SkipWithError("every save ended before the copy landed");
        return;
    }
    state.counters["copy_during_save_ms"] = during / landed;
    state.counters["worst_during_save_ms"] = worst;
    state.counters["copy_no_save_ms"] = idle / double(state.iterations());
    state.counters["ratio"] = (during / landed) / (idle / double(state.iterations()));
    state.counters["landed_in_save"] = landed;
}

} // namespace

BENCHMARK(BM_CopyDuringSave)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_LoadClips)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadReference_ParseOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveClips)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveReference_PlainWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddRepeatOfOldest)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AddNewContent)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    return runOffscreenBenchmarks<QGuiApplication>(argc, argv);
}
