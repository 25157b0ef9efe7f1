#pragma once

#include <QProcessEnvironment>
#include <vector>

// The cores a test program marked CORES n is held to (the test main holds it there), so
// that encoders and decoders whose thread count is not under test start n threads, not one
// per core of the machine; whatever asks the number of cores (Qt, FFmpeg, x264, x265) then
// gets n. `allowed` are the cores the process may use, by number. Under CTest they are the
// cores CTest handed the program from its "cores" resource (cmake/VelmoratixTest.cmake),
// core k being the k-th allowed one, so that no two programs running at once share one; a
// program run by hand takes the first n. Empty, for no holding, when `count` is 0 or the
// process may use no more than that anyway.
std::vector<int> testCores(
    const std::vector<int>& allowed, int count, const QProcessEnvironment& environment);
