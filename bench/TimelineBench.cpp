// One repaint of the video editor's timeline for a one-hour recording with 200 segments,
// a waveform of one peak per tenth of a second (36 000 peaks), 24 thumbnails and a
// selected block: milliseconds per repaint of the whole band, label column included, at
// zoom 1 and at zoom 8 (the view shows one eighth of the content). Goal: under 8 ms.
// The reference beside it is filling the same band with the panel colour once, the least
// any repaint of that area costs on this machine.
// VX_BENCH_WRITE=<file.png> also writes the band at zoom 1, to look at.
#include "bench/OffscreenMain.h"
#include "support/fake/FakeMainQueue.h"
#include "ui/Theme.h"
#include "video/FakeMediaPlayer.h"
#include "video/VideoDoc.h"
#include "videoeditor/VideoEditorSession.h"
#include "videoeditor/timeline/TimelineView.h"

#include <QApplication>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <cmath>

namespace
{

constexpr double kHour = 3600;
constexpr int kWidth = 1400;

struct Fixture {
    FakeMainQueue queue;
    VideoDoc doc{QStringLiteral("/videos/Quay màn hình dài.mp4"),
        std::make_unique<FakeMediaPlayer>(), queue};
    VideoEditorSession session{doc};
    std::unique_ptr<TimelineView> timeline;

    explicit Fixture(double zoom)
    {
        doc.setDuration(kHour);
        doc.assignEnd(kHour - 120);
        doc.assignStart(30);
        doc.setHasAudio(true);
        std::vector<float> wave(36000);
        for (std::size_t i = 0; i < wave.size(); ++i)
            wave[i] = float(0.5 + 0.45 * std::sin(double(i) * 0.013) * std::cos(double(i) * 0.11));
        doc.setWave(std::move(wave));
        std::vector<QImage> thumbs;
        for (int i = 0; i < 24; ++i) {
            QImage thumb(160, 90, QImage::Format_RGB32);
            thumb.fill(QColor::fromHsv(i * 15, 120, 200));
            thumbs.push_back(thumb);
        }
        doc.setThumbs(std::move(thumbs));
        // 200 segments spread over every lane and the cuts, each 8 s of its 18 s slot.
        const SegmentKind kinds[] = {SegmentKind::zoom, SegmentKind::blur, SegmentKind::title,
            SegmentKind::speed, SegmentKind::cut};
        std::vector<Segment> segments;
        for (int i = 0; i < 200; ++i) {
            const double start = 10 + (i / 5) * 88.0 + (i % 5) * 3.0;
            const SegmentKind kind = kinds[i % 5];
            // Speed and cut share a lane: shift the cuts past the speeds.
            const double shift = kind == SegmentKind::cut ? 40 : 0;
            Segment s = Segment::make(kind, start + shift, start + shift + 8);
            s.text = QStringLiteral("Tiêu đề %1").arg(i);
            segments.push_back(s);
        }
        std::sort(segments.begin(), segments.end(),
            [](const Segment& a, const Segment& b) { return a.start < b.start; });
        doc.assignSegments(segments);
        doc.setSelectedID(segments[100].id);
        doc.setMusicTrack(
            QStringLiteral("/music/Nhạc nền.mp3"), 200, std::make_unique<FakeMediaPlayer>());
        doc.seek(1200);
        session.setTimelineZoom(zoom);
        timeline = std::make_unique<TimelineView>(session);
        timeline->resize(kWidth, timeline->height());
        timeline->show();
        QCoreApplication::processEvents();
    }
};

void BM_TimelineRepaint(benchmark::State& state)
{
    Fixture f(double(state.range(0)));
    QImage target(f.timeline->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        f.timeline->render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
    const QString out = qEnvironmentVariable("VX_BENCH_WRITE");
    if (!out.isEmpty() && state.range(0) == 1)
        target.save(out);
}
BENCHMARK(BM_TimelineRepaint)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);

void BM_PanelFillReference(benchmark::State& state)
{
    Fixture f(1);
    QImage target(f.timeline->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter p(&target);
        p.fillRect(target.rect(), Theme::Editor::panel());
        p.end();
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(BM_PanelFillReference)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runOffscreenBenchmarks<QApplication>(argc, argv);
}
