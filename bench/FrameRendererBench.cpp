// The per-frame renderer on 1080p frames with a zoom, a pixellated area, a gradient
// backdrop with its shadow and a title, on 1 and on 4 threads, against an ffmpeg filter
// graph doing the same on the same frames in the same run:
//   build/bench/frame_renderer_bench
// Both sides get raw BGRA frames (ffmpeg reads them from a file, looped), so neither pays
// for decoding. What stays the same from frame to frame is made once on both sides: our
// backdrop plate and title picture, ffmpeg's gradient picture and rounded mask, read as
// still inputs. ffmpeg's title box is square; its still background has no shadow.
#include "FfmpegCommand.h"
#include "bench/OffscreenMain.h"
#include "video/FrameRenderer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>

namespace
{

constexpr int kW = 1920;
constexpr int kH = 1080;
constexpr int kFrames = 30;
// ffmpeg reads the frames this many times over, so starting it is a small part.
constexpr int kLoops = 8;
const double kZoom = 1.6;
const QPointF kFocus(0.4, 0.45);
const QRectF kArea(0.1, 0.55, 0.3, 0.25);
const char* const kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

QString path(const char* name)
{
    return benchFolder().path() + u'/' + QLatin1String(name);
}

// A moving test picture, as raw BGRA: the same bytes as an opaque ARGB32 image.
const std::vector<QImage>& frames()
{
    static const std::vector<QImage> list = [] {
        std::vector<QImage> out;
        if (!ffmpeg({"-f", "lavfi", "-i", QString("testsrc2=size=%1x%2:rate=25").arg(kW).arg(kH),
                "-frames:v", QString::number(kFrames), "-pix_fmt", "bgra", "-f", "rawvideo",
                path("frames.raw")}))
            return out;
        QFile file(path("frames.raw"));
        if (!file.open(QIODevice::ReadOnly))
            return out;
        for (int i = 0; i < kFrames; ++i) {
            QImage image(kW, kH, QImage::Format_ARGB32_Premultiplied);
            file.read(reinterpret_cast<char*>(image.bits()), qint64(kW) * kH * 4);
            out.push_back(image);
        }
        return out;
    }();
    return list;
}

VideoEdit edit()
{
    VideoEdit e;
    Segment zoom;
    zoom.kind = SegmentKind::zoom;
    zoom.start = 0;
    zoom.end = 1000;
    zoom.scale = kZoom;
    zoom.center = kFocus;
    Segment area;
    area.kind = SegmentKind::blur;
    area.start = 0;
    area.end = 1000;
    area.rect = kArea;
    area.blurStyle = 0;
    Segment title;
    title.kind = SegmentKind::title;
    title.start = 0;
    title.end = 1000;
    title.text = QStringLiteral("Velmoratix");
    e.segments = {zoom, area, title};
    e.backdrop.enabled = true;
    e.backdrop.preset = 1;
    return e;
}

void Renderer(benchmark::State& state)
{
    static FrameRenderer fx;
    static const VideoEdit e = edit();
    const auto& list = frames();
    if (list.empty()) {
        state.SkipWithError("no frames");
        return;
    }
    size_t i = size_t(state.thread_index());
    // The backdrop's still parts and the title picture are made once, not per frame.
    fx.render(list[i], e, 1.0);
    for (auto _ : state) {
        // Past the zoom's ramp, at full scale, as in the middle of a zoom.
        QImage out = fx.render(list[i % list.size()], e, 1.0 + 0.001 * double(i));
        benchmark::DoNotOptimize(out.constBits());
        i += size_t(state.threads());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(Renderer)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2)
    ->Threads(1)
    ->Threads(4);

// The same effects as one filter graph. Sizes follow the renderer's numbers: 32-pixel
// cells, the zoomed window, the frame scaled by k into the padded middle, 54-point text.
QString graph()
{
    const int pad = int(std::lround(kW * 0.07));
    const double k = std::min(double(kW) / (kW + 2 * pad), double(kH) / (kH + 2 * pad));
    const int iw = int(std::lround(kW * k)) & ~1;
    const int ih = int(std::lround(kH * k)) & ~1;
    const int ix = (kW - iw) / 2;
    const int iy = (kH - ih) / 2;
    const int ww = int(std::lround(kW / kZoom));
    const int wh = int(std::lround(kH / kZoom));
    const int wx = int(std::lround(kFocus.x() * kW - ww / 2.0));
    const int wy = int(std::lround(kFocus.y() * kH - wh / 2.0));
    const int ax = int(kArea.x() * kW);
    const int ay = int(kArea.y() * kH);
    const int aw = int(kArea.width() * kW);
    const int ah = int(kArea.height() * kH);
    return QString("[0:v]split[a][b];"
                   "[b]crop=%1:%2:%3:%4,scale=%5:%6:flags=area,scale=%1:%2:flags=neighbor[px];"
                   "[a][px]overlay=%3:%4[hidden];"
                   "[hidden]crop=%7:%8:%9:%10,scale=%11:%12:flags=bilinear[fr];"
                   "[2:v]format=gray[mask];[fr][mask]alphamerge[card];"
                   "[1:v][card]overlay=%13:%14:format=rgb[comp];"
                   "[comp]drawtext=fontfile=%15:text=Velmoratix:fontsize=54:fontcolor=white:"
                   "box=1:boxcolor=black@0.68:boxborderw=30:x=(w-text_w)/2:y=h-86-text_h[out]")
        .arg(aw)
        .arg(ah)
        .arg(ax)
        .arg(ay)
        .arg(aw / 32)
        .arg(ah / 32)
        .arg(ww)
        .arg(wh)
        .arg(wx)
        .arg(wy)
        .arg(iw)
        .arg(ih)
        .arg(ix)
        .arg(iy)
        .arg(QLatin1String(kFont));
}

// The still inputs: the gradient of preset 1 and the frame's rounded mask.
bool stills()
{
    static const bool made = [] {
        const int pad = int(std::lround(kW * 0.07));
        const double k = std::min(double(kW) / (kW + 2 * pad), double(kH) / (kH + 2 * pad));
        const int iw = int(std::lround(kW * k)) & ~1;
        const int ih = int(std::lround(kH * k)) & ~1;
        const double r = std::min(kW, kH) * 0.025 * k;
        return ffmpeg({"-f", "lavfi", "-i",
                   QString("gradients=s=%1x%2:c0=0xff8c59:c1=0xfa408c:x0=0:y0=0:x1=%3:y1=%4:"
                           "nb_colors=2")
                       .arg(kW)
                       .arg(kH)
                       .arg(kW - 1)
                       .arg(kH - 1),
                   "-frames:v", "1", "-pix_fmt", "bgra", "-f", "rawvideo", path("back.raw")})
            && ffmpeg({"-f", "lavfi", "-i", QString("color=white:s=%1x%2").arg(iw).arg(ih), "-vf",
                QString("format=gray,geq=lum='255*lte(hypot(max(0\\,max(%1-X\\,X-(W-1-%1)))\\,"
                        "max(0\\,max(%1-Y\\,Y-(H-1-%1))))\\,%1)'")
                    .arg(r),
                "-frames:v", "1", "-pix_fmt", "gray", "-f", "rawvideo", path("mask.raw")});
    }();
    return made;
}

void FfmpegGraph(benchmark::State& state)
{
    if (frames().empty() || !stills()) {
        state.SkipWithError("ffmpeg could not make the inputs");
        return;
    }
    const QString threads = QString::number(state.range(0));
    const int pad = int(std::lround(kW * 0.07));
    const double k = std::min(double(kW) / (kW + 2 * pad), double(kH) / (kH + 2 * pad));
    const QString maskSize
        = QString("%1x%2").arg(int(std::lround(kW * k)) & ~1).arg(int(std::lround(kH * k)) & ~1);
    const QString size = QString("%1x%2").arg(kW).arg(kH);
    const int count = kFrames * kLoops;
    // The reading and passing on of the same inputs alone, to tell that cost apart.
    const QString filters
        = state.range(1) ? graph() : QStringLiteral("[0:v]null[out];[1:v]nullsink;[2:v]nullsink");
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        const bool ok = ffmpeg({"-threads", threads, "-filter_threads", threads,
            "-filter_complex_threads", threads, "-stream_loop", QString::number(kLoops - 1), "-f",
            "rawvideo", "-pix_fmt", "bgra", "-s", size, "-i", path("frames.raw"), "-stream_loop",
            "-1", "-f", "rawvideo", "-pix_fmt", "bgra", "-s", size, "-i", path("back.raw"),
            "-stream_loop", "-1", "-f", "rawvideo", "-pix_fmt", "gray", "-s", maskSize, "-i",
            path("mask.raw"), "-filter_complex", filters, "-map", "[out]", "-frames:v",
            QString::number(count), "-f", "null", "-"});
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9 / count);
        if (!ok)
            state.SkipWithError("ffmpeg failed");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(FfmpegGraph)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3)
    ->ArgNames({"threads", "effects"})
    ->ArgsProduct({{1, 4}, {1, 0}});

} // namespace

int main(int argc, char** argv)
{
    return runOffscreenBenchmarks<QGuiApplication>(argc, argv);
}
