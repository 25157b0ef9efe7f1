#!/usr/bin/env bash
# Configures and builds into build/: tests and benchmarks included, so that the benchmarks
# keep building with every developer build. `--no-bench` leaves the benchmarks out (the
# test run, which never runs them).
set -euo pipefail
cd "$(dirname "$0")/.."
bench=ON
[ "${1:-}" = "--no-bench" ] && bench=OFF
cmake -S . -B build -G Ninja -DVELMORATIX_BENCH=$bench >/dev/null
cmake --build build
