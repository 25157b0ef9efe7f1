// "Show more" on a definition of 100 000 characters without a space, as a translation
// service may send: milliseconds to lay out and paint the whole text in the popup's text
// view at the card's width. The reference beside it is Qt's own rich text document laying
// out and drawing the same text at the same width, wrapping anywhere in words too: what a
// plain text view costs on this machine. Run offscreen:
//   build/bench/long_text_bench
#include "bench/OffscreenMain.h"
#include "translate/RunsLabel.h"
#include "ui/TextLayout.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QPainter>
#include <QTextDocument>
#include <benchmark/benchmark.h>

namespace
{

// About the width of the popup's text column.
constexpr int kWidth = 340;

QString hugeText()
{
    QString huge;
    while (huge.size() < 100'000)
        huge += QStringLiteral("abcdefghij");
    return huge;
}

void BM_LongDefinitionShown(benchmark::State& state)
{
    const QString huge = hugeText();
    for (auto _ : state) {
        RunsLabel label({{QStringLiteral("noun  "), true}, {huge}}, 12);
        const int height = label.heightForWidth(kWidth);
        label.resize(kWidth, height);
        QImage target(kWidth, 400, QImage::Format_ARGB32_Premultiplied);
        label.render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(BM_LongDefinitionShown)->Unit(benchmark::kMillisecond);

void BM_TextDocumentReference(benchmark::State& state)
{
    const QString huge = hugeText();
    for (auto _ : state) {
        QTextDocument document;
        document.setDefaultFont(RunsLabel({}, 12).font());
        document.setDefaultTextOption(TextLayout::wrapOption());
        document.setPlainText(QStringLiteral("noun  ") + huge);
        document.setTextWidth(kWidth);
        benchmark::DoNotOptimize(document.documentLayout()->documentSize());
        QImage target(kWidth, 400, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&target);
        document.drawContents(&painter, QRectF(0, 0, kWidth, 400));
        painter.end();
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(BM_TextDocumentReference)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runOffscreenBenchmarks<QApplication>(argc, argv);
}
