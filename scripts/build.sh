#!/usr/bin/env bash
# Configures and builds into build/ (tests and benchmarks included).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DVELMORATIX_BENCH=ON >/dev/null
cmake --build build
