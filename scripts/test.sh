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
# Once more in a region that writes a decimal comma, as most of the interface's languages'
# regions do: every number handed to a library must mean the same there. The machine may
# have no such locale installed, so it is made into a folder of this run's own.
regions=$(mktemp -d)
trap 'rm -rf "$regions"' EXIT
localedef -i de_DE -f UTF-8 "$regions/de_DE.UTF-8"
echo "The unit and widget tests in a comma region (LC_ALL=de_DE.UTF-8):"
# The text-fit runs in each interface language are left out: the same code as the first.
LOCPATH="$regions" LC_ALL=de_DE.UTF-8 ctest --test-dir build -L 'unit|widget' \
  -E '^text_fit_tests_' --output-on-failure -j "$(nproc)"
scripts/x11-session.sh ctest --test-dir build -L x11 --output-on-failure
