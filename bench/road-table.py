#!/usr/bin/env python3
"""The clipboard utility's main road beside CopyQ, measured by the benchmarks of a build.

Runs every step below a number of times (three unless told), the steps interleaved run
by run so that a change in the machine's load meets both programs alike (the start-up
step starts CopyQ first in every other run), records the load average (the figures
`uptime` shows) before and after each step, and prints a markdown table: this program and
its peer as the median of the runs with their range, the goal, the figure measured before,
and a line per row saying whether the goal is met and how the figure compares with the one
before. The goal is judged on every run, each with its load: a row meets it only when every
run does, since a median would let a run that fell short pass.

    bench/road-table.py build                 # starts its own X session when needed
    bench/road-table.py build --runs 1 --only startup,search
    bench/road-table.py build --step-runs history=1   # the longest step once

On a loaded machine the three runs take about half an hour or more: the big history
alone (500 copies of 1 MB and 100 screenshots into each program) takes several minutes.
The memory a clip costs comes from bench/clip-memory.py, one of its runs a round.

Builds nothing: the benchmarks must be built in the build folder given. A benchmark
that fails, or reports no figure, names its row and makes the exit status non-zero; the
other rows are still measured and printed. Each benchmark's JSON output and its log are
kept in the folder --keep names (a fresh temporary folder otherwise, printed at the end).
"""

import argparse
import json
import os
import signal
import statistics
import subprocess
import sys
import tempfile
import time
from dataclasses import dataclass, field
from pathlib import Path
from typing import Callable, Optional

ROOT = Path(__file__).resolve().parent.parent


@dataclass
class Step:
    """One benchmark run per round; several rows read their figures from it."""

    name: str
    program: str
    filter: str
    env: dict = field(default_factory=dict)
    timeout_s: int = 600
    # Further settings that change from run to run (given the run's number from 1).
    env_for_run: Callable[[int], dict] = lambda run: {}
    # A script run in place of a benchmark program: its command for the build folder, the
    # file for its results and the run's number. Its results are the JSON list it writes.
    command: Optional[Callable[[Path, Path, int], list]] = None


IDLE_SECONDS = 30

STEPS = [
    # One round a run, so the order alternates between runs rather than within one.
    Step("startup", "startup_bench", "BM_StartUp", {"VX_STARTUP_ROUNDS": "1"}, 600,
         lambda run: {"VX_STARTUP_COPYQ_FIRST": "1"} if run % 2 == 0 else {}),
    Step("idle", "idle_cost_bench", "BM_IdleMinute", {"VX_IDLE_SECONDS": str(IDLE_SECONDS)}, 400),
    Step("burst", "clipboard_capture_bench", "BM_CopyBurst/", {}, 600),
    Step("owners", "clipboard_capture_bench", "BM_CopyBurstXclip", {}, 600),
    Step("recording", "screen_recorder_bench", "(Velmoratix|ffmpeg_x11grab)/1080p60/still", {},
         600),
    Step("history", "clipboard_capture_bench", "BM_BigHistory", {}, 1200),
    Step("search", "search_screen_bench", "BM_SearchToScreen", {}, 900),
    Step("stall", "clipboard_capture_bench", "BM_GuiStall", {}, 900),
    Step("capture", "clipboard_capture_bench", "BM_CaptureTab/recordings:20/after_warm_up:0", {},
         600),
    # One run of bench/clip-memory.py a round, its sizes in turn (reversed every other run).
    Step("memory", "clip-memory.py", "", {}, 900,
         command=lambda build, out, run: [
             sys.executable, str(ROOT / "bench" / "clip-memory.py"), str(build / "velmoratix"),
             "--clips", "10000,100000", "--runs", "1", "--first-run", str(run),
             "--json", str(out)]),
]


class RowFailed(Exception):
    pass


def entry(results: list, prefix: str) -> dict:
    """The benchmark result whose name starts with `prefix`; fails on an error or none."""
    for e in results:
        name = e.get("run_name") or e.get("name", "")
        if name == prefix or name.startswith(prefix + "/"):
            if e.get("error_occurred") or e.get("skipped"):
                raise RowFailed(f"{name}: {e.get('error_message', 'skipped')}")
            return e
    raise RowFailed(f"no result named {prefix}")


def counter(e: dict, name: str, allow_negative: bool = False) -> float:
    """A counter of a result; the benchmarks write -1 for a figure they could not take."""
    if name not in e:
        raise RowFailed(f"{e.get('name')}: no counter {name}")
    value = float(e[name])
    if value < 0 and not allow_negative:
        raise RowFailed(f"{e.get('name')}: {name} = {value} (not measured)")
    return value


@dataclass
class Figures:
    ours: float
    copyq: Optional[float] = None
    # Further figures the goal asks for (the worst keystroke, memory given back, …).
    extra: dict = field(default_factory=dict)


@dataclass
class Before:
    """The figure measured before: a median, or only the range of the runs."""

    text: str
    median: Optional[float] = None
    low: Optional[float] = None
    high: Optional[float] = None

    def compare(self, value: float, lower_is_better: bool) -> str:
        better = (lambda a, b: a < b) if lower_is_better else (lambda a, b: a > b)
        if self.median is None and self.low is None:
            return self.text
        if self.median is not None:
            if value == self.median:
                return f"same as before (median {self.text})"
            verdict = "better" if better(value, self.median) else "WORSE"
            return f"{verdict} than before ({self.text})"
        best, worst = (self.low, self.high) if lower_is_better else (self.high, self.low)
        if better(value, best):
            return f"better than every run before ({self.text})"
        if better(worst, value):
            return f"WORSE than every run before ({self.text})"
        return f"within the runs before ({self.text})"


@dataclass
class Row:
    work: str
    step: str
    read: Callable[[list], Figures]
    unit: str
    scale: float  # benchmark unit → shown unit
    digits: int
    goal: str
    # Whether the goal is met, from the medians of ours, CopyQ's and the extras; None
    # when a figure the goal needs was not measured.
    met: Callable[[float, Optional[float], dict], Optional[bool]]
    before: Before
    lower_is_better: bool = True
    copyq_note: str = "—"
    extras_shown: Callable[[dict], str] = lambda extra: ""


def startup(returning: bool, field_name: str):
    def read(results):
        e = entry(results, f"BM_StartUp/returning_10000:{int(returning)}")
        return Figures(
            counter(e, field_name),
            counter(e, "copyq_" + field_name),
            {"idle_after_dock_ms": counter(e, "idle_after_dock_ms", allow_negative=True)},
        )

    return read


def big_history(results):
    e = entry(results, "BM_BigHistory")
    return Figures(
        counter(e, "peak_MiB"),
        counter(e, "copyq_peak_MiB"),
        {
            "own_peak_MiB": counter(e, "own_peak_MiB"),
            "own_after_MiB": counter(e, "own_after_MiB"),
            "recorded": counter(e, "recorded"),
            "copyq_recorded": counter(e, "copyq_recorded"),
            "copies": counter(e, "copies"),
        },
    )


def burst(interval_ms: int):
    def read(results):
        e = entry(results, f"BM_CopyBurst/{interval_ms}")
        return Figures(counter(e, "recorded"), counter(e, "copyq_recorded"),
                       {"copies": counter(e, "copies")})

    return read


def search(clips: int, with_copyq: bool):
    def read(results):
        e = entry(results, f"BM_SearchToScreen_Velmoratix/{clips}")
        # The keystrokes' median and worst where the benchmark reports them, else the
        # mean of its keystrokes (its time per iteration).
        extra = {}
        if "worst_ms" in e:
            extra["worst_ms"] = counter(e, "worst_ms")
        ours = counter(e, "median_ms") if "median_ms" in e else float(e["real_time"])
        copyq = None
        if with_copyq:
            c = entry(results, "BM_SearchToScreen_CopyQ")
            copyq = counter(c, "median_ms") if "median_ms" in c else float(c["real_time"])
        return Figures(ours, copyq, extra)

    return read


def stall(text: bool):
    def read(results):
        e = entry(results, f"BM_GuiStall/text_50MB:{int(text)}")
        return Figures(counter(e, "answer_worst_ms"), None, {"pings": counter(e, "pings")})

    return read


def capture_tab(results):
    e = entry(results, "BM_CaptureTab/recordings:20/after_warm_up:0")
    return Figures(
        counter(e, "answer_worst_ms"),
        None,
        {
            "rss_peak_gain_MiB": counter(e, "rss_peak_gain_MiB", allow_negative=True),
            "rss_after_gain_MiB": counter(e, "rss_after_gain_MiB", allow_negative=True),
        },
    )


def idle(results):
    e = entry(results, "BM_IdleMinute")
    per_minute = 60.0 / IDLE_SECONDS
    return Figures(
        counter(e, "cpu_s") * per_minute,
        counter(e, "copyq_cpu_s") * per_minute,
        {"wakeups_per_s": counter(e, "wakeups_per_s"),
         "copyq_wakeups_per_s": counter(e, "copyq_wakeups_per_s")},
    )


def owners(interval_ms: int, after_change: bool = True):
    """Copies by real owners: paced on the X server's report of each copy (the spacing at the
    server is the row's), or started by the clock (spacing at the server not held)."""
    def read(results):
        e = entry(results, f"BM_CopyBurstXclip/ms:{interval_ms}/after_change:{int(after_change)}")
        names = ["copies", "x_changes", "x_spacing_min_ms", "x_spacing_median_ms",
                 "x_spaced_closer", "missed_replaced", "missed_gone", "missed_unanswered",
                 "missed_other", "missed_spaced_closer"]
        return Figures(counter(e, "recorded"), counter(e, "copyq_recorded"),
                       {name: counter(e, name) for name in names})

    return read


def owners_shown(x: dict) -> str:
    return (f"X reported {x['x_changes']:.0f} changes, spaced {x['x_spacing_min_ms']:.0f} ms at "
            f"least (median {x['x_spacing_median_ms']:.0f}); not read: "
            f"{x['missed_replaced']:.0f} replaced before their change reached us, "
            f"{x['missed_gone']:.0f} gone before our request reached X, "
            f"{x['missed_unanswered']:.0f} unanswered, {x['missed_other']:.0f} other")


def still_recording(results):
    ours = entry(results, "Velmoratix/1080p60/still")
    ffmpeg = entry(results, "ffmpeg_x11grab/1080p60/still")
    return Figures(
        counter(ours, "fps_written"),
        counter(ffmpeg, "fps_written"),
        {"cpu_ratio": counter(ffmpeg, "ratio_program_to_ffmpeg"),
         "damage_per_s": counter(ours, "damage_per_s")},
    )


def clip_memory(clips: int):
    def read(results):
        for r in results:
            if r.get("clips") == clips:
                return Figures(float(r["per_clip_kib"]), None,
                               {"rss0_MiB": r["rss0_kib"] / 1024, "rss_MiB": r["rss_kib"] / 1024})
        raise RowFailed(f"clip-memory.py: no figure for {clips} clips")

    return read


def med(values):
    return statistics.median(values) if values else None


ROWS = [
    Row("start-up to tray icon docked, empty history", "startup", startup(False, "docked_ms"),
        "s", 1e-3, 2, "≤ CopyQ, and idle within 1 s after docking",
        lambda o, c, x: o <= c and x["idle_after_dock_ms"] <= 1000,
        Before("median 2.82 s (1.86–3.91)", median=2.82),
        extras_shown=lambda x: f"idle {x['idle_after_dock_ms'] / 1000:.2f} s after docking"),
    Row("start-up to docked, 10,000 clips (returning user)", "startup", startup(True, "docked_ms"),
        "s", 1e-3, 2, "≤ CopyQ", lambda o, c, x: o <= c,
        Before("1.82–2.87 s", low=1.82, high=2.87)),
    Row("start-up until the process tree has used no CPU for 0.5 s, empty history", "startup",
        startup(False, "idle_ms"), "ms", 1, 0, "≤ CopyQ", lambda o, c, x: o <= c,
        Before("median 693 ms (543–1229)", median=693)),
    Row("500 × 1 MB text copies: peak resident memory, process tree",
        "history", big_history, "MiB", 1, 0, "≤ CopyQ, and returned after the copies are stored "
        "(own resident at rest < 100 MiB, a fifth of the text copied)",
        lambda o, c, x: o <= c and x["own_after_MiB"] < 100,
        Before("1,098 MB, never given back", median=1098),
        extras_shown=lambda x: f"own peak {x['own_peak_MiB']:.0f} MiB, "
        f"{x['own_after_MiB']:.0f} MiB at rest; "
        f"recorded {x['recorded']:.0f} / CopyQ {x['copyq_recorded']:.0f} of {x['copies']:.0f}"),
    Row("distinct copies recorded of 300 at 100 ms", "burst", burst(100), "", 1, 0,
        "all 300", lambda o, c, x: o >= x["copies"], Before("288–299", low=288, high=299),
        lower_is_better=False),
    Row("distinct copies recorded of 300 at 50 ms", "burst", burst(50), "", 1, 0,
        "all 300", lambda o, c, x: o >= x["copies"], Before("279–284", low=279, high=284),
        lower_is_better=False),
    Row("distinct copies recorded of 300 at 20 ms", "burst", burst(20), "", 1, 0,
        "all 300", lambda o, c, x: o >= x["copies"], Before("224–266", low=224, high=266),
        lower_is_better=False),
    Row("copies by real owners (one xclip per copy), 300 at 100 ms", "owners", owners(100), "",
        1, 0, "all 300", lambda o, c, x: o >= x["copies"],
        Before("295 / 292 / 292 and 300 / 300 / 297 (started by the clock)", low=292, high=300),
        lower_is_better=False, extras_shown=owners_shown),
    Row("copies by real owners (one xclip per copy), 300 at 50 ms", "owners", owners(50), "", 1,
        0, "every copy whose owner still answers when its change is reported",
        lambda o, c, x: o >= x["x_changes"] - x["missed_replaced"],
        Before("283 / 288 / 281 and 290 / 298 / 295 (started by the clock)", low=281, high=298),
        lower_is_better=False, extras_shown=owners_shown),
    Row("the same, 300 at 100 ms, xclip started by the clock (spacing at X not held)", "owners",
        owners(100, False), "", 1, 0, "all 300", lambda o, c, x: o >= x["copies"],
        Before("295 / 292 / 292 and 300 / 300 / 297", low=292, high=300),
        lower_is_better=False, extras_shown=owners_shown),
    Row("the same, 300 at 50 ms, xclip started by the clock (spacing at X not held)", "owners",
        owners(50, False), "", 1, 0,
        "every copy whose owner still answers when its change is reported",
        lambda o, c, x: o >= x["x_changes"] - x["missed_replaced"],
        Before("283 / 288 / 281 and 290 / 298 / 295", low=281, high=298),
        lower_is_better=False, extras_shown=owners_shown),
    Row("recording the program on a still page: pictures written a second (peer: ffmpeg "
        "x11grab, passthrough)", "recording", still_recording, "/s", 1, 1,
        "a still screen's 2 a second (≤ 2.5), CPU ≤ 1.0× ffmpeg's",
        lambda o, c, x: o <= 2.5 and x["cpu_ratio"] <= 1.0,
        Before("~56 a second", median=56),
        extras_shown=lambda x: f"CPU {x['cpu_ratio']:.2f}× ffmpeg's, "
        f"{x['damage_per_s']:.0f} damage reports/s"),
    Row("search, key sent → screen settled, 10,000 clips", "search", search(10000, True),
        "ms", 1, 1,
        "< 16 ms median, < 33 ms worst",
        lambda o, c, x: (o < 16 and x["worst_ms"] < 33) if "worst_ms" in x
        else (False if o >= 16 else None),
        Before("median 18.5–23 ms, worst 63", low=18.5, high=23),
        extras_shown=lambda x: f"worst {x['worst_ms']:.0f} ms" if "worst_ms" in x
        else "mean of the bench's 5 keys (it reports no median or worst)"),
    Row("same, 100,000 clips", "search", search(100000, False), "ms", 1, 1, "< 50 ms median",
        lambda o, c, x: o < 50, Before("median 127–153 ms, worst 243", low=127, high=153),
        copyq_note="(caps at 10,000)",
        extras_shown=lambda x: f"worst {x['worst_ms']:.0f} ms" if "worst_ms" in x
        else "mean of the bench's 5 keys"),
    Row("GUI thread blocked: copying a 100,000-entry file list", "stall", stall(False), "ms", 1, 0,
        "< 50 ms", lambda o, c, x: o < 50, Before("2.1–7.9 s", low=2100, high=7900)),
    Row("GUI thread blocked: opening the capture tab with 20 recordings", "capture", capture_tab,
        "ms", 1, 0, "< 50 ms; + < 30 MB",
        lambda o, c, x: o < 50 and x["rss_peak_gain_MiB"] < 30,
        Before("4.8–6.9 s; memory +230–383 MB", low=4800, high=6900),
        extras_shown=lambda x: f"memory +{x['rss_peak_gain_MiB']:.0f} MB at peak, "
        f"+{x['rss_after_gain_MiB']:.0f} MB after"),
    Row("GUI thread blocked: a 50 MB text copy", "stall", stall(True), "ms", 1, 0, "< 50 ms",
        lambda o, c, x: o < 50, Before("65–529 ms", low=65, high=529)),
    Row("resident memory a short clip costs, 10,000 clips", "memory", clip_memory(10000), "KiB",
        1, 3, "≤ 1 KiB a clip", lambda o, c, x: o <= 1.0,
        Before("2.40–2.41 KiB", low=2.40, high=2.41), copyq_note="(loads its items when shown)",
        extras_shown=lambda x: f"{x['rss0_MiB']:.0f} → {x['rss_MiB']:.0f} MiB"),
    Row("resident memory a short clip costs, 100,000 clips", "memory", clip_memory(100000),
        "KiB", 1, 3, "≤ 1 KiB a clip",
        lambda o, c, x: o <= 1.0, Before("2.38–2.39 KiB", low=2.38, high=2.39),
        copyq_note="(loads its items when shown)",
        extras_shown=lambda x: f"{x['rss0_MiB']:.0f} → {x['rss_MiB']:.0f} MiB"),
    Row("idle in the tray: CPU-s a minute, process tree", "idle", idle, "CPU-s", 1, 3, "≤ CopyQ",
        lambda o, c, x: o <= c, Before("0.00 CPU-s, 0 wake-ups (CopyQ 0.03–0.04)", median=0.0),
        extras_shown=lambda x: f"{x['wakeups_per_s']:.2f} wake-ups/s "
        f"(CopyQ {x['copyq_wakeups_per_s']:.2f})"),
]


def load_average() -> float:
    return os.getloadavg()[0]


def run_step(step: Step, build: Path, keep: Path, run: int) -> tuple[list, list]:
    """Runs one step's benchmark; its results and the load averages around it."""
    out = keep / f"{step.name}-{run}.json"
    log = keep / f"{step.name}-{run}.log"
    if step.command:
        command = step.command(build, out, run)
    else:
        program = build / "bench" / step.program
        command = [str(program), f"--benchmark_filter={step.filter}", f"--benchmark_out={out}",
                   "--benchmark_out_format=json"]
    if not os.access(command[0], os.X_OK):
        raise RowFailed(f"{command[0]} is not built")
    env = dict(os.environ, **step.env, **step.env_for_run(run))
    loads = [load_average()]
    with open(log, "wb") as log_file, open(os.devnull, "rb") as no_input:
        process = subprocess.Popen(
            command, stdin=no_input, stdout=log_file, stderr=subprocess.STDOUT, env=env,
            start_new_session=True)
        try:
            status = process.wait(timeout=step.timeout_s)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGTERM)
            try:
                process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait()
            raise RowFailed(f"{step.program} took longer than {step.timeout_s} s (log: {log})")
    loads.append(load_average())
    # The memory script's status says whether its goal was met, which the rows judge.
    if status != 0 and not (step.command and out.exists()):
        raise RowFailed(f"{step.program} ended with status {status} (log: {log})")
    try:
        results = json.loads(out.read_text())
        results = results if step.command else results["benchmarks"]
    except (OSError, ValueError, KeyError) as error:
        raise RowFailed(f"{step.program} wrote no results: {error} (log: {log})")
    return results, loads


def shown(value: Optional[float], row: Row) -> str:
    return "—" if value is None else f"{value * row.scale:,.{row.digits}f}"


def with_range(values: list, row: Row) -> str:
    if not values:
        return "—"
    unit = f" {row.unit}" if row.unit else ""
    text = shown(med(values), row) + unit
    if len(values) > 1:
        text += f" ({shown(min(values), row)}–{shown(max(values), row)})"
    return text


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build", type=Path, help="the build folder holding bench/")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--only", help="comma-separated steps: " + ",".join(s.name for s in STEPS))
    parser.add_argument("--keep", type=Path, help="folder for the benchmarks' JSON and logs")
    parser.add_argument("--step-runs", default="",
                        help="runs of single steps, e.g. history=1 (a step over the others' count "
                        "is run in the first rounds)")
    args = parser.parse_args()
    step_runs = {}
    for item in filter(None, args.step_runs.split(",")):
        name, _, count = item.partition("=")
        if name not in {s.name for s in STEPS} or not count.isdigit():
            parser.error(f"--step-runs: {item} is not STEP=N")
        step_runs[name] = int(count)

    if not os.environ.get("DISPLAY"):
        # Every step needs a desktop with a tray: one private session for the whole table.
        session = ROOT / "scripts" / "x11-session.sh"
        os.execv(str(session), [str(session), sys.executable, *sys.argv])

    build = args.build.resolve()
    steps = [s for s in STEPS if not args.only or s.name in args.only.split(",")]
    if not steps:
        parser.error("--only names no step")
    keep = args.keep or Path(tempfile.mkdtemp(prefix="road-table-"))
    keep.mkdir(parents=True, exist_ok=True)

    figures = {row.work: [] for row in ROWS}
    # The load average around each run of each row, in the order of the runs.
    run_loads = {row.work: [] for row in ROWS}
    loads = {s.name: [] for s in steps}
    failures = {}
    started = time.monotonic()
    rounds = max([args.runs, *step_runs.values()])
    for run in range(1, rounds + 1):
        for step in steps:
            rows = [r for r in ROWS if r.step == step.name and r.work not in failures]
            if not rows or run > step_runs.get(step.name, args.runs):
                continue
            print(f"run {run}/{step_runs.get(step.name, args.runs)}: {step.name} "
                  f"(load {load_average():.1f}, "
                  f"{(time.monotonic() - started) / 60:.1f} min in)", file=sys.stderr, flush=True)
            try:
                results, step_loads = run_step(step, build, keep, run)
                loads[step.name] += step_loads
            except RowFailed as error:
                for row in rows:
                    failures[row.work] = f"run {run}: {error}"
                continue
            for row in rows:
                try:
                    figures[row.work].append(row.read(results))
                    run_loads[row.work].append(step_loads)
                except RowFailed as error:
                    failures[row.work] = f"run {run}: {error}"

    exceptions = "".join(f", {name} {count}" for name, count in step_runs.items())
    print(f"Measured {time.strftime('%Y-%m-%d %H:%M UTC', time.gmtime())}, {args.runs} run(s) "
          f"per row{exceptions}, steps interleaved run by run; "
          f"{(time.monotonic() - started) / 60:.1f} min.\n")
    print("| work | Velmoratix | peer (CopyQ; ffmpeg for recording) | goal | before | load |")
    print("|---|---|---|---|---|---|")
    verdicts = []
    for row in ROWS:
        step_loads = loads.get(row.step)
        if step_loads is None:
            continue
        load = f"{min(step_loads):.1f}–{max(step_loads):.1f}" if step_loads else "—"
        if row.work in failures:
            print(f"| {row.work} | FAILED | | {row.goal} | {row.before.text} | {load} |")
            verdicts.append(f"- {row.work}: FAILED — {failures[row.work]}")
            continue
        runs = figures[row.work]
        if not runs:
            print(f"| {row.work} | not run | | {row.goal} | {row.before.text} | {load} |")
            continue
        ours = [f.ours for f in runs]
        copyq = [f.copyq for f in runs if f.copyq is not None]
        extra = {k: med([f.extra[k] for f in runs]) for k in runs[0].extra}
        copyq_text = with_range(copyq, row) if copyq else row.copyq_note
        note = row.extras_shown(extra)
        ours_text = with_range(ours, row) + (f"; {note}" if note else "")
        print(f"| {row.work} | {ours_text} | {copyq_text} | {row.goal} | {row.before.text} "
              f"| {load} |")
        # Every run judged on its own figures; the row meets its goal only when all do.
        judged = [row.met(f.ours, f.copyq, f.extra) for f in runs]
        per_run = ", ".join(
            f"run {i + 1} {shown(f.ours, row)}"
            + (f" / {shown(f.copyq, row)}" if f.copyq is not None else "")
            + f" {({True: 'met', False: 'NOT met', None: 'not known'})[m]}"
            f" (load {min(l):.1f}–{max(l):.1f})"
            for i, (f, m, l) in enumerate(zip(runs, judged, run_loads[row.work])))
        if any(m is False for m in judged):
            verdict = f"NOT met in {sum(m is False for m in judged)} of {len(judged)} runs"
        elif any(m is None for m in judged):
            verdict = "not known (a figure is not measured)"
        else:
            verdict = f"met in every run ({len(judged)})"
        versus = row.before.compare(med(ours) * row.scale, row.lower_is_better)
        verdicts.append(f"- {row.work}: goal {verdict}: {per_run}; {versus}.")
    print()
    print("\n".join(verdicts))
    print(f"\nThe benchmarks' JSON and logs: {keep}")
    if failures:
        for work, reason in failures.items():
            print(f"road-table: row '{work}' failed: {reason}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
