#!/usr/bin/env bash
# Runs every test (unit and widget, then x11 in a private session) while stress-ng keeps
# two CPU workers per core busy, and prints each test program's time against its limit,
# slowest first. A program that needs more than half its limit here is marked: on a
# machine busier still it would time out. Builds first, as the test run does.
#
#   scripts/test-under-load.sh [--no-x11] [ctest arguments...]   e.g. -R 'media|video'
#
# --no-x11 runs the unit and widget tests only. The other arguments go to both ctest runs. stress-ng (Debian's package of that name) is
# installed the way scripts/setup.sh installs packages when it is missing; the test run
# itself does not need it. Exit status: 1 when a test failed, 2 when every test passed but
# one took more than half its limit, else 0.
set -euo pipefail
cd "$(dirname "$0")/.."
x11=1
if [ "${1:-}" = "--no-x11" ]; then
  x11=0
  shift
fi

if ! command -v stress-ng >/dev/null; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq </dev/null
  $SUDO apt-get install -y -qq --no-install-recommends stress-ng </dev/null
fi

scripts/build.sh --no-bench

results=$(mktemp -d /tmp/vx-load-XXXXXX)
stress=""
cleanup() {
  local status=$?
  # stress-ng runs in its own process group: its workers stop with it.
  [ -n "$stress" ] && kill -TERM -- "-$stress" 2>/dev/null || true
  rm -rf "$results"
  exit $status
}
trap cleanup EXIT INT TERM

workers=$((2 * $(nproc)))
setsid stress-ng --cpu "$workers" --quiet </dev/null >/dev/null 2>&1 &
stress=$!
echo "stress-ng: $workers CPU workers beside the tests"

started=$(date +%s)
status=0
ctest --test-dir build -L 'unit|widget' --output-on-failure -j "$(nproc)" \
  --output-junit "$results/unit.xml" "$@" || status=1
if [ "$x11" = 1 ]; then
  scripts/x11-session.sh ctest --test-dir build -L x11 --output-on-failure \
    --output-junit "$results/x11.xml" "$@" || status=1
fi
echo "whole run: $(($(date +%s) - started)) s"

ctest --test-dir build --show-only=json-v1 >"$results/tests.json"
table=0
python3 - "$results" <<'EOF' || table=$?
import json, os, sys
import xml.etree.ElementTree as ET

results = sys.argv[1]
limits = {}
labels = {}
for test in json.load(open(os.path.join(results, "tests.json")))["tests"]:
    props = {p["name"]: p["value"] for p in test.get("properties", [])}
    limits[test["name"]] = float(props.get("TIMEOUT", 1500))
    labels[test["name"]] = ",".join(props.get("LABELS", []))

rows = []
for name in ("unit.xml", "x11.xml"):
    path = os.path.join(results, name)
    if not os.path.exists(path):
        continue
    for case in ET.parse(path).getroot().iter("testcase"):
        test = case.get("name")
        failed = case.find("failure") is not None or case.get("status") == "fail"
        ran = case.get("status") not in ("notrun", "disabled")
        rows.append((float(case.get("time", 0)), test, failed, ran))

rows.sort(reverse=True)
print(f"\n{'program':<36} {'label':<7} {'seconds':>8} {'limit':>6} {'share':>6}  result")
over = 0
for seconds, test, failed, ran in rows:
    limit = limits.get(test, 1500)
    share = seconds / limit
    mark = ""
    if share >= 0.5:
        mark = "  over half its limit"
        over += 1
    result = "failed" if failed else "passed" if ran else "not run"
    print(f"{test:<36} {labels.get(test, ''):<7} {seconds:8.1f} {limit:6.0f} {share:6.0%}  "
          f"{result}{mark}")
print(f"{len(rows)} programs, {sum(r[2] for r in rows)} failed, {over} over half their limit")
sys.exit(2 if over else 0)
EOF
[ "$status" -eq 0 ] && status=$table
exit "$status"
