#pragma once

// The start of the benchmarks that draw with Qt and show nothing: text needs fonts, not a
// display. `Application` is QGuiApplication, or QApplication where widgets are drawn.
#include <QByteArray>
#include <benchmark/benchmark.h>

template <typename Application> int runOffscreenBenchmarks(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    Application app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
