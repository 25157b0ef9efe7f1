// The notch's search with a long history, in process, on Qt's offscreen platform:
//   - BM_FilterKeystroke: the model's filter for each key of a six-key search, beside a
//     bare case-insensitive scan of the same texts (the least any filter must do), as
//     a ratio; CopyQ's own search is set beside ours on screen by search_screen_bench;
//   - BM_TabKeystroke: the same keys typed into the clipboard tab's search field, up to
//     the clips found shown and the strip painted again, and how long a key holds the
//     main thread;
//   - BM_CopyWithTab: a new copy recorded while the tab exists;
//   - BM_OpenWithHugeClip: the clipboard tab shown and painted with a 10 MB text clip
//     first in a history of 300.
// Histories of 10,000 and 100,000 clips. No display needed:
//   build/bench/notch_search_bench
#include "app/AppServices.h"
#include "bench/OffscreenMain.h"
#include "notch/ClipSearchIndex.h"
#include "notch/ClipStrip.h"
#include "notch/ClipboardTab.h"
#include "notch/NotchFixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <benchmark/benchmark.h>

namespace
{

const QString kWord = QStringLiteral("recipe");

// A history like a real one: texts of varied length in several languages, links and
// files; one clip in a hundred holds the searched word.
QList<ClipItem> history(int count)
{
    static const QStringList texts = {
        QStringLiteral("Meeting notes: move the launch to Thursday and tell the design team"),
        QStringLiteral("Bản dịch tiếng Việt của tài liệu hướng dẫn sử dụng, phiên bản thứ hai"),
        QStringLiteral("Straße und Café an der Ecke, geöffnet von acht bis zwanzig Uhr"),
        QStringLiteral("const auto result = std::ranges::find_if(items, predicate);"),
        QStringLiteral("東京の天気は明日晴れるでしょう。最高気温は二十度の予想です。"),
    };
    QList<ClipItem> items;
    items.reserve(count);
    const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-60);
    for (int i = 0; i < count; ++i) {
        ClipItem c{.id = QUuid::createUuid(),
            .sourceAppName = QStringLiteral("Firefox"),
            .date = start.addSecs(count - i)};
        if (i % 10 == 0) {
            c.kind = ClipKind::link;
            c.text = QStringLiteral("https://news.example.net/%1/story").arg(i);
        } else if (i % 10 == 1) {
            c.kind = ClipKind::file;
            c.filePaths = QStringList{QStringLiteral("/home/user/Documents/report-%1.pdf").arg(i)};
        } else {
            c.kind = ClipKind::text;
            c.text = texts[i % texts.size()] + QStringLiteral(" #%1").arg(i)
                + (i % 100 == 3 ? QStringLiteral(" Crème brûlée Recipe") : QString());
        }
        c.byteSize = c.text ? c.text->toUtf8().size() : 0;
        items.append(c);
    }
    return items;
}

struct Scene {
    NotchFixture f;
    std::unique_ptr<NotchModel> model{f.newModel()};

    explicit Scene(const QList<ClipItem>& items)
    {
        f.settings.setShowCopyToast(false);
        f.settings.setHistoryLimit(int(items.size()));
        f.clips.setItems(items);
    }
};

void BM_FilterKeystroke(benchmark::State& state)
{
    Scene scene(history(int(state.range(0))));
    NotchModel& model = *scene.model;
    const QList<ClipItem>& items = scene.f.clips.items();
    // Keys are made once, as the tab does when the history loads.
    model.searchIndex().sync(items);

    double ours = 0;
    double reference = 0;
    qsizetype found = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        for (qsizetype n = 1; n <= kWord.size(); ++n) {
            model.setQuery(kWord.left(n));
            t.start();
            found = model.filteredRows(items).size();
            ours += double(t.nsecsElapsed());
        }
        for (qsizetype n = 1; n <= kWord.size(); ++n) {
            const QString needle = kWord.left(n);
            t.start();
            qsizetype plain = 0;
            for (const ClipItem& clip : items) {
                if (clip.text.value_or(QString()).contains(needle, Qt::CaseInsensitive))
                    ++plain;
            }
            benchmark::DoNotOptimize(plain);
            reference += double(t.nsecsElapsed());
        }
    }
    model.setQuery(QString());
    const double keys = double(state.iterations() * kWord.size());
    state.counters["ms_per_key"] = ours / keys / 1e6;
    state.counters["plain_scan_ms_per_key"] = reference / keys / 1e6;
    state.counters["ratio"] = reference > 0 ? ours / reference : -1;
    state.counters["found"] = double(found);
}
BENCHMARK(BM_FilterKeystroke)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_TabKeystroke(benchmark::State& state)
{
    Scene scene(history(int(state.range(0))));
    scene.model->setState(NotchState::expanded);
    ClipboardTab tab(*scene.model, scene.f.menuServices());
    tab.resize(676, 268);
    tab.show();
    QCoreApplication::processEvents();

    double worst = 0;
    double total = 0;
    double worstBlocked = 0;
    QSignalSpy shown(&tab, &ClipboardTab::rowsShown);
    for (auto _ : state) {
        tab.searchField()->clear();
        scene.model->setQuery(QString());
        QCoreApplication::processEvents();
        for (const QChar key : kWord) {
            // Keys a little over a frame apart, as a quick typist's are.
            QTest::qWait(20);
            shown.clear();
            QElapsedTimer t;
            t.start();
            QTest::keyClick(tab.searchField(), key.toLatin1());
            // How long the key held the main thread, then until its clips are shown and
            // the strip painted again.
            worstBlocked = std::max(worstBlocked, double(t.nsecsElapsed()) / 1e6);
            if (shown.isEmpty() && !shown.wait(10000)) {
                state.SkipWithError("the search never showed its clips");
                return;
            }
            tab.strip()->viewport()->repaint();
            const double ms = double(t.nsecsElapsed()) / 1e6;
            worst = std::max(worst, ms);
            total += ms;
        }
    }
    state.counters["ms_per_key"] = total / double(state.iterations() * kWord.size());
    state.counters["worst_ms"] = worst;
    state.counters["worst_blocked_ms"] = worstBlocked;
}
BENCHMARK(BM_TabKeystroke)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

// A copy arriving with the clipboard tab built (as it always is): the store's own work
// and the tab's, keys of the new clip included.
void BM_CopyWithTab(benchmark::State& state)
{
    Scene scene(history(int(state.range(0))));
    scene.f.settings.setHistoryLimit(int(state.range(0)) + 1000);
    ClipboardTab tab(*scene.model, scene.f.menuServices());
    tab.resize(676, 268);
    // The history's keys made, as they are a moment after start-up.
    if (!QTest::qWaitFor(
            [&] { return !scene.model->searchIndex().keying(scene.f.clips.items()); }, 60000)) {
        state.SkipWithError("the history's keys never arrived");
        return;
    }
    int n = 0;
    for (auto _ : state) {
        scene.f.clips.add(NotchFixture::clip(ClipKind::text, QStringLiteral("copy %1").arg(++n)));
        // What the copy left queued for the main thread is part of its cost.
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_CopyWithTab)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_OpenWithHugeClip(benchmark::State& state)
{
    QList<ClipItem> items = history(300);
    items.first().kind = ClipKind::text;
    items.first().text = QString(10 * 1000 * 1000, u'x');
    items.first().byteSize = 10 * 1000 * 1000;
    Scene scene(items);
    double worst = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        scene.model->setState(NotchState::expanded);
        ClipboardTab tab(*scene.model, scene.f.menuServices());
        tab.resize(676, 268);
        tab.show();
        tab.strip()->viewport()->repaint();
        worst = std::max(worst, double(t.nsecsElapsed()) / 1e6);
        scene.model->setState(NotchState::collapsed);
    }
    state.counters["worst_ms"] = worst;
}
BENCHMARK(BM_OpenWithHugeClip)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    setUpAllocator();
    // A private home: the services read settings and make their folders there.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The texts, shortcuts and symbols the tab finds through shared().
    AppServices services;
    return runBenchmarks(argc, argv);
}
