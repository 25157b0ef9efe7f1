// Flattening a full-screen capture (1920x1080) with 50 mixed annotations, two blurs and a
// spotlight among them, on one thread: milliseconds per flatten (goal: under 50).
// The two whole-picture copies are timed beside OpenCV doing the same work on the same
// picture (GaussianBlur with replicated edges; an area-averaging resize down and back up),
// reported as ratios (below 1: ours is faster).
// The editor canvas repainting the same picture and annotations at zoom 1 is timed too, in
// milliseconds per frame while a shape is dragged out (goal: under 16, so dragging stays
// smooth at 60 Hz) and after an edit of the annotations, beside the flatten above as its
// reference.
// A blur dragged out on a 3840x2160 picture shown at 1600x900: milliseconds per update of
// the canvas while the pointer moves (goal: under 33), beside the first update, which
// makes the picture's copies at the screen's size, and beside blurring the whole picture,
// which every update cost before.
// Painting the backdrop alone on that picture, for a gradient and for the blurred cover.
// Copying a 1096x684 picture with annotations, without and with a backdrop: milliseconds from the
// copy command to the picture on the clipboard (goal: under 200), and how long the GUI thread is
// held by the command itself; beside drawing and encoding it the way the copy did before (on the
// GUI thread, PNG at the usual compression). VX_BENCH_WRITE=<file.png> also writes the flattened
// picture, to look at; VX_BENCH_ONLY=<tool name> keeps only that tool's annotations, to see what
// one tool costs.
#include "bench/OffscreenMain.h"
#include "clipboard/Pasteboard.h"
#include "core/MainQueue.h"
#include "imagedoc/AnnotRenderer.h"
#include "imagedoc/EditorDoc.h"
#include "imagedoc/ImageEffects.h"
#include "imageeditor/AnnotCanvas.h"
#include "imageeditor/EditorSession.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <chrono>
#include <opencv2/imgproc.hpp>

namespace
{

QImage screenshot()
{
    QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    QLinearGradient sky(0, 0, 1920, 1080);
    sky.setColorAt(0, QColor(40, 60, 120));
    sky.setColorAt(1, QColor(230, 200, 160));
    p.fillRect(image.rect(), sky);
    // Windows with lines of text, so the blurs have detail to smear.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(14);
    p.setFont(font);
    for (int w = 0; w < 6; ++w) {
        const QRect window(60 + w * 300, 80 + (w % 3) * 300, 520, 360);
        p.fillRect(window, QColor(250, 250, 250));
        p.setPen(QColor(30, 30, 30));
        for (int line = 0; line < 18; ++line)
            p.drawText(window.x() + 16, window.y() + 28 + line * 18,
                QStringLiteral("Dòng %1: email ai@example.com, số 0912 345 678").arg(line));
    }
    return image;
}

std::vector<Annot> mixedAnnotations()
{
    const AnnotTool cycle[] = {AnnotTool::pen, AnnotTool::highlighter, AnnotTool::rect,
        AnnotTool::ellipse, AnnotTool::arrow, AnnotTool::line, AnnotTool::text, AnnotTool::counter,
        AnnotTool::magnifier, AnnotTool::translation};
    std::vector<Annot> annots;
    for (int i = 0; annots.size() < 47; ++i) {
        Annot a;
        a.tool = cycle[i % 10];
        const double x = 80 + (i * 373) % 1700;
        const double y = 60 + (i * 211) % 940;
        a.color = {0.1 + 0.08 * (i % 10), 0.3, 0.9 - 0.07 * (i % 10), 1};
        a.width = 2 + i % 5;
        a.style = i % 3;
        a.number = i + 1;
        a.text = i % 2 ? QStringLiteral("Bấm vào đây để tiếp tục")
                       : QStringLiteral("Kết quả đã dịch của dòng chữ này");
        if (a.tool == AnnotTool::pen || a.tool == AnnotTool::highlighter) {
            for (int k = 0; k < 40; ++k)
                a.points.emplace_back(x + 6 * k, y + 20 * std::sin(k / 4.0));
        } else {
            a.points = {{x, y}, {x + 160 + (i % 4) * 40, y + 50 + (i % 3) * 30}};
        }
        if (a.tool == AnnotTool::magnifier)
            a.points.back() = {x + 60, y};
        annots.push_back(a);
    }
    const auto region = [](AnnotTool tool, QRectF r, int style) {
        Annot a;
        a.tool = tool;
        a.points = {r.topLeft(), r.bottomRight()};
        a.style = style;
        return a;
    };
    annots.insert(annots.begin() + 10, region(AnnotTool::blur, {400, 300, 420, 200}, 0));
    annots.insert(annots.begin() + 30, region(AnnotTool::blur, {1200, 500, 380, 260}, 1));
    annots.push_back(region(AnnotTool::spotlight, {700, 200, 600, 500}, 0));
    const QString only = qEnvironmentVariable("VX_BENCH_ONLY");
    if (!only.isEmpty())
        std::erase_if(annots, [&](const Annot& a) { return rawValue(a.tool) != only; });
    return annots;
}

const QImage& base()
{
    static const QImage image = screenshot();
    return image;
}

void BM_Flatten(benchmark::State& state)
{
    // The document keeps both copies with its base image; they are not part of a flatten.
    static const auto annots = mixedAnnotations();
    static const QImage pixelated = *ImageEffects::pixellate(base());
    static const QImage blurred = *ImageEffects::blurred(base());
    for (auto _ : state) {
        auto out = AnnotRenderer::flatten(base(), annots, &pixelated, &blurred);
        benchmark::DoNotOptimize(out);
    }
    state.counters["annotations"] = double(annots.size());
    const QByteArray path = qgetenv("VX_BENCH_WRITE");
    if (!path.isEmpty())
        AnnotRenderer::flatten(base(), annots, &pixelated, &blurred)->save(QString::fromUtf8(path));
}
BENCHMARK(BM_Flatten)->Unit(benchmark::kMillisecond)->MinTime(2);

// An open editor on the screenshot with the mixed annotations, painted once so that the
// document's effect copies exist before the timing starts.
struct OpenCanvas {
    std::unique_ptr<MainQueue> queue = MainQueue::create();
    Pasteboard pasteboard{QGuiApplication::clipboard()};
    EditorDoc doc{base(), 1, *queue, pasteboard};
    EditorSession session{doc};
    std::optional<AnnotCanvas> canvas;
    QImage frame;

    OpenCanvas()
    {
        doc.setAnnots(mixedAnnotations());
        canvas.emplace(session);
        frame = QImage(canvas->size(), QImage::Format_ARGB32_Premultiplied);
        paint();
    }
    void paint()
    {
        canvas->render(&frame);
        benchmark::DoNotOptimize(frame.constBits());
    }
};

void BM_CanvasRepaint(benchmark::State& state)
{
    OpenCanvas open;
    // A selection and a draft in progress, as while dragging out a new shape.
    open.doc.setSelectedID(open.doc.annots()[5].id);
    Annot draft;
    draft.tool = AnnotTool::rect;
    draft.points = {{300, 300}, {700, 520}};
    for (auto _ : state) {
        draft.points.back() += QPointF(1, 1);
        open.doc.setDraft(draft);
        open.paint();
    }
    state.counters["annotations"] = double(open.doc.annots().size());
}
BENCHMARK(BM_CanvasRepaint)->Unit(benchmark::kMillisecond)->MinTime(2);

// The worst frame: the annotations themselves changed (an undo, a restyle), so the whole
// picture is drawn again.
void BM_CanvasRepaintAfterEdit(benchmark::State& state)
{
    OpenCanvas open;
    int step = 0;
    for (auto _ : state) {
        std::vector<Annot> annots = open.doc.annots();
        annots[5] = annots[5].moved(++step % 2 ? 1 : -1, 0);
        open.doc.setAnnots(std::move(annots));
        open.paint();
    }
}
BENCHMARK(BM_CanvasRepaintAfterEdit)->Unit(benchmark::kMillisecond)->MinTime(2);

QImage picture4k()
{
    static const QImage image
        = base().scaled(3840, 2160, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

void BM_BlurDrag4K(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    std::unique_ptr<MainQueue> queue = MainQueue::create();
    Pasteboard pasteboard{QGuiApplication::clipboard()};
    EditorDoc doc{picture4k(), 1, *queue, pasteboard};
    EditorSession session(doc);
    session.setZoom(1600.0 / 3840);
    AnnotCanvas canvas(session);
    QImage frame(canvas.size(), QImage::Format_ARGB32_Premultiplied);
    canvas.render(&frame); // the picture at the canvas's size, as the editor opens
    Annot draft;
    draft.tool = AnnotTool::blur;
    draft.style = 1;
    draft.points = {{600, 400}, {900, 700}};
    auto start = Clock::now();
    doc.setDraft(draft);
    canvas.render(&frame);
    const double first = std::chrono::duration<double>(Clock::now() - start).count();
    double worst = 0;
    int step = 0;
    for (auto _ : state) {
        draft.points.back() = QPointF(900 + 7 * (step % 300), 700 + 4 * (step % 300));
        ++step;
        start = Clock::now();
        doc.setDraft(draft);
        canvas.render(&frame);
        benchmark::DoNotOptimize(frame.constBits());
        const double took = std::chrono::duration<double>(Clock::now() - start).count();
        worst = std::max(worst, took);
        state.SetIterationTime(took);
    }
    start = Clock::now();
    benchmark::DoNotOptimize(ImageEffects::blurred(picture4k()));
    state.counters["first_update_ms"] = 1000 * first;
    state.counters["worst_update_ms"] = 1000 * worst;
    state.counters["whole_blur_ms"]
        = 1000 * std::chrono::duration<double>(Clock::now() - start).count();
}
BENCHMARK(BM_BlurDrag4K)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(60);

void BM_CopyImage(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const QImage picture = base().copy(0, 0, 1096, 684);
    std::unique_ptr<MainQueue> queue = MainQueue::create();
    Pasteboard pasteboard{QGuiApplication::clipboard()};
    EditorDoc doc{picture, 1, *queue, pasteboard};
    std::vector<Annot> annots = mixedAnnotations();
    std::erase_if(
        annots, [](const Annot& a) { return a.first().x() > 1000 || a.first().y() > 600; });
    doc.setAnnots(annots);
    Backdrop backdrop;
    backdrop.enabled = state.range(0) != 0;
    doc.setBackdrop(backdrop);
    double held = 0;
    double before = 0;
    double exportOnly = 0;
    double fastEncode = 0;
    double flatten = 0;
    int round = 0;
    for (auto _ : state) {
        QGuiApplication::clipboard()->clear();
        auto start = Clock::now();
        doc.copyImage();
        held += std::chrono::duration<double>(Clock::now() - start).count();
        const auto copied = [] {
            const QMimeData* data = QGuiApplication::clipboard()->mimeData();
            return data && data->hasFormat("image/png");
        };
        while (!copied())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        // The way it was done before: everything on the GUI thread but the encoding,
        // which used the usual compression.
        start = Clock::now();
        const std::optional<QImage> image = doc.exportImage();
        exportOnly += std::chrono::duration<double>(Clock::now() - start).count();
        benchmark::DoNotOptimize(EditorDoc::encode(*image, EditorDoc::ImageType::png, 0.9, 1));
        before += std::chrono::duration<double>(Clock::now() - start).count();
        start = Clock::now();
        const std::optional<QImage> flat = EditorDoc::renderFlat(doc.exportInputs());
        flatten += std::chrono::duration<double>(Clock::now() - start).count();
        start = Clock::now();
        benchmark::DoNotOptimize(
            EditorDoc::encode(*image, EditorDoc::ImageType::png, EditorDoc::fastPng, 1));
        fastEncode += std::chrono::duration<double>(Clock::now() - start).count();
        ++round;
    }
    state.counters["gui_thread_held_ms"] = 1000 * held / round;
    state.counters["before_ms"] = 1000 * before / round;
    state.counters["export_ms"] = 1000 * exportOnly / round;
    state.counters["fast_png_ms"] = 1000 * fastEncode / round;
    state.counters["flatten_ms"] = 1000 * flatten / round;
}
// Argument: without (0) or with (1) the backdrop.
BENCHMARK(BM_CopyImage)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->Arg(0)
    ->Arg(1);

// The backdrop alone, on the copied picture: a gradient preset (0) and the one that paints
// a blurred cover of the picture (8), both with the shadow.
void BM_BackdropRender(benchmark::State& state)
{
    const QImage picture = base().copy(0, 0, 1096, 684);
    Backdrop backdrop;
    backdrop.enabled = true;
    backdrop.preset = int(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(backdrop.render(picture));
}
BENCHMARK(BM_BackdropRender)->Unit(benchmark::kMillisecond)->Iterations(10)->Arg(0)->Arg(8);

cv::Mat wrap(QImage& image)
{
    return cv::Mat(
        image.height(), image.width(), CV_8UC4, image.bits(), size_t(image.bytesPerLine()));
}

template <typename Ours, typename Reference>
void againstOpenCv(benchmark::State& state, Ours ours, Reference reference)
{
    using Clock = std::chrono::steady_clock;
    double ourTotal = 0;
    double referenceTotal = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        auto copy = ours(base());
        benchmark::DoNotOptimize(copy);
        ourTotal += std::chrono::duration<double>(Clock::now() - start).count();

        QImage source = base().copy();
        start = Clock::now();
        cv::Mat result = reference(wrap(source));
        benchmark::DoNotOptimize(result.data);
        referenceTotal += std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    state.counters["ours_ms"] = 1000 * ourTotal / double(state.iterations());
    state.counters["opencv_ms"] = 1000 * referenceTotal / double(state.iterations());
    state.counters["ratio"] = ourTotal / referenceTotal;
}

void BM_BlurredCopy(benchmark::State& state)
{
    againstOpenCv(state, &ImageEffects::blurred, [](const cv::Mat& in) {
        cv::Mat out;
        const double sigma = ImageEffects::blurSigma(in.cols);
        cv::GaussianBlur(in, out, cv::Size(), sigma, sigma, cv::BORDER_REPLICATE);
        return out;
    });
}
BENCHMARK(BM_BlurredCopy)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_PixelatedCopy(benchmark::State& state)
{
    againstOpenCv(state, &ImageEffects::pixellate, [](const cv::Mat& in) {
        const double block = ImageEffects::pixellateBlock(in.cols);
        cv::Mat small;
        cv::Mat out;
        cv::resize(in, small,
            cv::Size(int(std::ceil(in.cols / block)), int(std::ceil(in.rows / block))), 0, 0,
            cv::INTER_AREA);
        cv::resize(small, out, in.size(), 0, 0, cv::INTER_NEAREST);
        return out;
    });
}
BENCHMARK(BM_PixelatedCopy)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char** argv)
{
    return runOffscreenBenchmarks<QApplication>(argc, argv);
}
