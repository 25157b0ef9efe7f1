#!/usr/bin/env bash
# Sets up, builds and starts Velmoratix. Only the program and what it links are built:
# the tests and benchmarks wait for scripts/test.sh and scripts/build.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build --target velmoratix
exec build/velmoratix "$@"
