#pragma once

#include "bench/OffscreenMain.h"

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QStringList>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <functional>

// A full-screen screenshot of text (1920x1080): a title bar and a document of mixed
// English and Vietnamese paragraphs in two columns, 81 lines in all. Needs fonts.
inline QImage textScreenshot()
{
    QImage image(1920, 1080, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.fillRect(0, 0, 1920, 36, QColor(0x2b, 0x2b, 0x2b));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(15);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(16, 24, QStringLiteral("Meeting notes — Text Editor"));
    painter.setPen(Qt::black);
    const QStringList sentences = {
        QStringLiteral("The quarterly report was reviewed and the budget for the next release "
                       "was approved."),
        QStringLiteral("Cuộc họp đã thống nhất kế hoạch phát hành phiên bản mới vào tháng sau."),
        QStringLiteral("Action items: update the installer, fix the clipboard history search, "
                       "and write the release notes."),
        QStringLiteral("Người phụ trách sẽ gửi báo cáo tiến độ cho cả nhóm vào thứ Sáu."),
    };
    int line = 0;
    for (int column = 0; column < 2; ++column) {
        for (int row = 0; row < 40; ++row, ++line) {
            const QString text = sentences[line % sentences.size()];
            painter.drawText(QRect(40 + column * 950, 60 + row * 25, 900, 24),
                Qt::AlignLeft | Qt::AlignVCenter, text);
        }
    }
    painter.end();
    return image;
}

// The main of a benchmark of text recognition: saves textScreenshot() as a PNG, hands its
// path to `prepare` and runs the benchmarks.
inline int runWithTextScreenshot(
    int argc, char** argv, const std::function<void(const QString& path)>& prepare)
{
    setUpAllocator();
    // Drawing the screenshot needs fonts, not a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("screenshot.png"));
    textScreenshot().save(path, "PNG");
    prepare(path);
    return runBenchmarks(argc, argv);
}
