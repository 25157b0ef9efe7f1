#!/usr/bin/env bash
# Sets up, builds and runs every test: unit and widget tests directly, the x11 tests
# inside a private X session.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
# The tree is formatted and its folders include only the layers below them.
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror
scripts/check-layers.py
scripts/build.sh --no-bench
ctest --test-dir build -L 'unit|widget' --output-on-failure -j "$(nproc)"
scripts/x11-session.sh ctest --test-dir build -L x11 --output-on-failure
