#!/usr/bin/env python3
"""Resident memory a short clip costs once the program has loaded its history.

Starts the program on a written history of N short clips (the same texts the search
benchmark writes, see SeededHistory.h), each start in a home of its own, waits until the
process tree has used no CPU for 1.5 s, and reads its resident memory (VmRSS of the
program and its children). The cost of a clip is the difference to an empty history:

    per-clip = (RSS(N) - RSS(0)) / N

    bench/clip-memory.py build/velmoratix                    # 0 and 10,000, three runs
    bench/clip-memory.py build/velmoratix --clips 10000,100000 --runs 3 --json out.json

The sizes of one run are started in turn, and every other run in reverse order, so that
a change in the machine's load meets each size alike. Each run is judged on its own
against the goal (--goal-kib, 1 KiB a clip); the exit status is 1 when any run falls
short. Needs a desktop with a tray: starts a private X session when DISPLAY is unset.
Pin it to quiet cores for steadier figures, e.g. `taskset -c 6,7`.
"""

import argparse
import datetime
import json
import os
import signal
import statistics
import subprocess
import sys
import tempfile
import time
import uuid
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent

TEXTS = [
    "Meeting notes: move the launch to Thursday and tell the design team",
    "Bản dịch tiếng Việt của tài liệu hướng dẫn sử dụng, phiên bản thứ hai",
    "Straße und Café an der Ecke, geöffnet von acht bis zwanzig Uhr",
    "const auto result = std::ranges::find_if(items, predicate);",
]

QUIET_S = 1.5
POLL_S = 0.1


def clip_text(i: int) -> str:
    return f"{TEXTS[i % len(TEXTS)]} #{i}" + (" Crème brûlée recipe" if i % 100 == 3 else "")


def write_home(home: Path, count: int) -> None:
    """An onboarded user's settings and, when `count` > 0, a history of that many clips."""
    (home / "data" / "Velmoratix").mkdir(parents=True)
    (home / "config" / "Velmoratix").mkdir(parents=True)
    (home / "cache").mkdir()
    settings = "[General]\nonboarded=true\n"
    if count > 0:
        settings += f"historyLimit={count}\n"
    (home / "config" / "Velmoratix" / "Velmoratix.conf").write_text(settings)
    if count == 0:
        return
    start = datetime.datetime.now(datetime.timezone.utc).replace(microsecond=0) \
        - datetime.timedelta(days=30)
    clips = []
    for i in range(count):
        text = clip_text(i)
        date = start + datetime.timedelta(seconds=count - i)
        clips.append({
            "id": str(uuid.uuid4()).upper(),
            "kind": "text",
            "text": text,
            "sourceAppName": "Firefox",
            "date": date.strftime("%Y-%m-%dT%H:%M:%SZ"),
            "pinned": False,
            "byteSize": len(text.encode()),
            "copyCount": 1,
        })
    with open(home / "data" / "Velmoratix" / "clips.json", "w", encoding="utf-8") as out:
        json.dump(clips, out, ensure_ascii=False, separators=(",", ":"))


def tree(pid: int) -> list:
    """The process and its descendants, from /proc."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                parent = int(f.read().rsplit(")", 1)[1].split()[1])
        except (OSError, IndexError, ValueError):
            continue
        children.setdefault(parent, []).append(int(entry))
    found, todo = [], [pid]
    while todo:
        p = todo.pop()
        found.append(p)
        todo += children.get(p, [])
    return found


def summed(pids: list, figure) -> int:
    """`figure` of each process summed; a process that has ended counts nothing."""
    total = 0
    for p in pids:
        try:
            total += figure(p)
        except (OSError, IndexError, ValueError, StopIteration):
            pass
    return total


def own_cpu_ticks(pid: int) -> int:
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    # utime, stime and those of the children that have ended.
    return sum(int(v) for v in fields[11:15])


def own_resident_kib(pid: int) -> int:
    with open(f"/proc/{pid}/status") as f:
        return next(int(line.split()[1]) for line in f if line.startswith("VmRSS:"))


def cpu_ticks(pids: list) -> int:
    return summed(pids, own_cpu_ticks)


def resident_kib(pids: list) -> int:
    return summed(pids, own_resident_kib)


def measure(program: Path, count: int, timeout_s: float) -> dict:
    """Starts the program on `count` clips; its resident memory once it has gone quiet."""
    with tempfile.TemporaryDirectory(prefix="clip-memory-") as folder:
        home = Path(folder)
        write_home(home, count)
        env = dict(os.environ, HOME=str(home), XDG_CONFIG_HOME=str(home / "config"),
                   XDG_DATA_HOME=str(home / "data"), XDG_CACHE_HOME=str(home / "cache"))
        started = time.monotonic()
        process = subprocess.Popen([str(program)], env=env, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                   start_new_session=True)
        try:
            last_ticks, quiet_since = -1, time.monotonic()
            while True:
                if process.poll() is not None:
                    raise RuntimeError(f"{program} ended with status {process.returncode}")
                now = time.monotonic()
                if now - started > timeout_s:
                    raise RuntimeError(f"{program} did not go quiet within {timeout_s:.0f} s")
                pids = tree(process.pid)
                ticks = cpu_ticks(pids)
                if ticks != last_ticks:
                    last_ticks, quiet_since = ticks, now
                elif now - quiet_since >= QUIET_S:
                    return {"clips": count, "rss_kib": resident_kib(pids),
                            "quiet_after_s": round(quiet_since - started, 2)}
                time.sleep(POLL_S)
        finally:
            try:
                os.killpg(process.pid, signal.SIGTERM)
                process.wait(timeout=10)
            except ProcessLookupError:
                pass
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait()


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("program", type=Path, help="the program to measure (build/velmoratix)")
    parser.add_argument("--clips", default="10000", help="history sizes, comma-separated")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--goal-kib", type=float, default=1.0)
    parser.add_argument("--timeout", type=float, default=300, help="seconds per start")
    parser.add_argument("--json", type=Path, help="file for every measurement")
    parser.add_argument("--first-run", type=int, default=1,
                        help="number of the first run, so that calls one run at a time still "
                        "take turns in the order of the sizes")
    args = parser.parse_args()

    if not os.environ.get("DISPLAY"):
        session = ROOT / "scripts" / "x11-session.sh"
        os.execv(str(session), [str(session), sys.executable, *sys.argv])

    program = args.program.resolve()
    sizes = [int(n) for n in args.clips.split(",") if n]
    if not sizes or any(n <= 0 for n in sizes):
        parser.error("--clips: sizes above 0")
    runs = []
    for run in range(args.first_run, args.first_run + args.runs):
        order = [0, *sizes] if run % 2 else [*reversed(sizes), 0]
        load = os.getloadavg()[0]
        taken = {n: measure(program, n, args.timeout) for n in order}
        loads = (load, os.getloadavg()[0])
        for n in sizes:
            per_clip = (taken[n]["rss_kib"] - taken[0]["rss_kib"]) / n
            runs.append({"run": run, "clips": n, "rss0_kib": taken[0]["rss_kib"],
                         "rss_kib": taken[n]["rss_kib"], "per_clip_kib": per_clip,
                         "quiet_after_s": taken[n]["quiet_after_s"], "load": loads})
            print(f"run {run}: {n:,} clips: {taken[n]['rss_kib'] / 1024:.1f} MiB, empty "
                  f"{taken[0]['rss_kib'] / 1024:.1f} MiB → {per_clip:.3f} KiB a clip "
                  f"(quiet after {taken[n]['quiet_after_s']:.1f} s; load "
                  f"{loads[0]:.1f}–{loads[1]:.1f})", flush=True)

    failed = False
    for n in sizes:
        figures = [r["per_clip_kib"] for r in runs if r["clips"] == n]
        short = [f for f in figures if f > args.goal_kib]
        failed |= bool(short)
        print(f"{n:,} clips: median {statistics.median(figures):.3f} KiB a clip "
              f"({min(figures):.3f}–{max(figures):.3f}); goal ≤ {args.goal_kib} KiB "
              + ("met in every run" if not short
                 else f"NOT met in {len(short)} of {len(figures)} runs"))
    if args.json:
        args.json.write_text(json.dumps(runs, indent=1))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
