#pragma once

// The start of the benchmarks: the allocator and the C library's numbers set up as the
// program sets them up (runBenchmarks() comes after any application object), then the
// benchmarks asked for. Those that draw with Qt and show nothing start offscreen: text
// needs fonts, not a display. `Application` is QGuiApplication, or QApplication where
// widgets are drawn.
#include "core/AllocatorSetup.h"
#include "core/ProcessLocale.h"

#include <QByteArray>
#include <benchmark/benchmark.h>

inline int runBenchmarks(int argc, char** argv)
{
    setUpAllocator();
    useCNumbersInCLibrary();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

template <typename Application> int runOffscreenBenchmarks(int argc, char** argv)
{
    setUpAllocator();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    Application app(argc, argv);
    return runBenchmarks(argc, argv);
}
