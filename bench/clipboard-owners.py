#!/usr/bin/env python3
"""Large copies from the owners met on a desktop, into a clipboard history, and what the
owner serves another program afterwards.

For each owner (xclip, a GTK 3 program, a Qt program) and each copy (pictures of 100 kB,
1.5 MB and 12 MB of noise, which hardly compresses, and a 20 MB text) it starts the owner,
waits until the history holds the copy whole (or 20 s), then pastes the copy with
`xclip -o` (5 s at most) and prints a markdown row: whether it was recorded, the time from
the copy to the history, the bytes the paste got and how long it took.

    bench/clipboard-owners.py velmoratix build/velmoratix --qt-owner build/tests/x11/vx_clipboard_owner
    bench/clipboard-owners.py copyq copyq --qt-owner build/tests/x11/vx_clipboard_owner

For this program the history is its clips.json (saved about 0.6 s after a copy, which the
time includes) with the picture's file; for CopyQ it is what `copyq read` gives of its first
item (a picture CopyQ encodes anew counts when its pixels are the same). Each program
runs in a home of its own. Starts a private X session when DISPLAY is
unset.
"""

import argparse
import os
import random
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import zlib
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
GTK_OWNER = ROOT / "tests" / "x11" / "fixtures" / "gtk3-clipboard-owner.py"
RECORD_S = 20
PASTE_S = 5


def noise_png(side: int, seed: int) -> bytes:
    """A PNG of side × side RGB noise, stored without compression."""
    rng = random.Random(seed)
    rows = b"".join(b"\0" + rng.randbytes(side * 3) for _ in range(side))

    def chunk(kind: bytes, data: bytes) -> bytes:
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    header = struct.pack(">IIBBBBB", side, side, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(rows, 0)) + chunk(b"IEND", b""))


def long_text(seed: int) -> bytes:
    line = b"w" * 99 + b"\n"
    head = f"copy {seed}\n".encode()
    return head + line * ((20_000_000 - len(head)) // len(line) + 1)


COPIES = [
    ("picture 100 kB", "image/png", lambda seed: noise_png(185, seed)),
    ("picture 1.5 MB", "image/png", lambda seed: noise_png(710, seed)),
    ("picture 12 MB", "image/png", lambda seed: noise_png(2000, seed)),
    ("text 20 MB", "text/plain", long_text),
]


class Velmoratix:
    def __init__(self, program: Path, home: Path):
        self.home = home
        config = home / "config" / "Velmoratix"
        config.mkdir(parents=True)
        (config / "Velmoratix.conf").write_text("[General]\nonboarded=true\n")
        env = dict(os.environ, HOME=str(home), XDG_CONFIG_HOME=str(home / "config"),
                   XDG_DATA_HOME=str(home / "data"), XDG_CACHE_HOME=str(home / "cache"))
        self.process = subprocess.Popen([str(program)], env=env, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                        start_new_session=True)
        self.data = home / "data" / "Velmoratix"

    def holds(self, kind: str, data: bytes) -> bool:
        import json
        try:
            clips = json.loads((self.data / "clips.json").read_bytes())
        except (OSError, ValueError):
            return False
        for clip in clips[:3]:
            if kind == "text/plain" and clip.get("text") == data.decode():
                return True
            if kind != "text/plain" and clip.get("kind") == "image":
                try:
                    if (self.data / "images" / clip.get("imageFile", "")).read_bytes() == data:
                        return True
                except OSError:
                    pass
        return False

    def stop(self):
        try:
            os.killpg(self.process.pid, signal.SIGTERM)
            self.process.wait(timeout=20)
        except (ProcessLookupError, subprocess.TimeoutExpired):
            os.killpg(self.process.pid, signal.SIGKILL)


class CopyQ:
    def __init__(self, program: Path, home: Path):
        self.env = dict(os.environ, HOME=str(home), XDG_CONFIG_HOME=str(home / "config"),
                        XDG_DATA_HOME=str(home / "data"), XDG_CACHE_HOME=str(home / "cache"),
                        COPYQ_SETTINGS_PATH=str(home / "copyq"))
        self.program = str(program)
        self.process = subprocess.Popen([self.program], env=self.env, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                        start_new_session=True)

    def holds(self, kind: str, data: bytes) -> bool:
        fmt = "text/plain" if kind == "text/plain" else kind
        try:
            got = subprocess.run([self.program, "read", fmt, "0"], env=self.env,
                                 capture_output=True, timeout=10).stdout
        except subprocess.TimeoutExpired:
            return False
        if got == data:
            return True
        # CopyQ keeps a picture encoded anew: the same pixels count.
        return kind != "text/plain" and bool(got) and same_pixels(got, data)

    def stop(self):
        subprocess.run([self.program, "exit"], env=self.env, capture_output=True, timeout=20)
        try:
            self.process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            os.killpg(self.process.pid, signal.SIGKILL)


def same_pixels(a: bytes, b: bytes) -> bool:
    """Whether two encoded pictures hold the same pixels (ImageMagick's signature)."""
    signatures = []
    with tempfile.TemporaryDirectory() as folder:
        for i, data in enumerate((a, b)):
            path = Path(folder) / f"{i}.png"
            path.write_bytes(data)
            signatures.append(subprocess.run(["identify", "-format", "%#", str(path)],
                                             capture_output=True).stdout)
    return bool(signatures[0]) and signatures[0] == signatures[1]


def owner_command(owner: str, path: Path, kind: str, qt_owner: Path) -> list:
    if owner == "xclip":
        return ["xclip", "-selection", "clipboard", "-t",
                "UTF8_STRING" if kind == "text/plain" else kind, "-i", str(path)]
    if owner == "GTK 3":
        return ["/usr/bin/python3", str(GTK_OWNER), str(path), kind]
    return [str(qt_owner), str(path), kind]


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("kind", choices=["velmoratix", "copyq"])
    parser.add_argument("program", type=Path)
    parser.add_argument("--qt-owner", type=Path, required=True)
    args = parser.parse_args()
    if not os.environ.get("DISPLAY"):
        session = ROOT / "scripts" / "x11-session.sh"
        os.execv(str(session), [str(session), sys.executable, *sys.argv])

    program = args.program if args.program.exists() else Path(shutil.which(str(args.program)))
    print(f"| {args.kind} | owner | copy | recorded | to the history | paste bytes | paste ms |")
    print("|---|---|---|---|---|---|---|")
    with tempfile.TemporaryDirectory(prefix="clipboard-owners-") as folder:
        home = Path(folder) / "home"
        home.mkdir()
        history = (Velmoratix if args.kind == "velmoratix" else CopyQ)(program.resolve(), home)
        owners = []
        try:
            time.sleep(3)
            seed = 0
            for owner in ["xclip", "GTK 3", "Qt"]:
                for name, kind, make in COPIES:
                    seed += 1
                    data = make(seed)
                    path = Path(folder) / f"copy-{seed}"
                    path.write_bytes(data)
                    started = time.monotonic()
                    process = subprocess.Popen(owner_command(owner, path, kind, args.qt_owner),
                                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
                    owners.append(process)
                    if owner == "xclip":
                        process.wait()
                    else:
                        process.stdout.readline()
                    recorded_s = None
                    while time.monotonic() - started < RECORD_S:
                        if history.holds(kind, data):
                            recorded_s = time.monotonic() - started
                            break
                        time.sleep(0.05)
                    pasted = time.monotonic()
                    target = "UTF8_STRING" if kind == "text/plain" else kind
                    try:
                        got = subprocess.run(["xclip", "-o", "-selection", "clipboard", "-t",
                                              target], capture_output=True,
                                             timeout=PASTE_S).stdout
                    except subprocess.TimeoutExpired as timeout:
                        got = timeout.stdout or b""
                    paste_ms = (time.monotonic() - pasted) * 1000
                    whole = "whole" if got == data else f"{len(got):,} of {len(data):,}"
                    print(f"| | {owner} | {name} | {'yes' if recorded_s is not None else 'no'}"
                          f" | {f'{recorded_s:.2f} s' if recorded_s is not None else '—'}"
                          f" | {whole} | {paste_ms:.0f} |", flush=True)
        finally:
            history.stop()
            for process in owners:
                if process.poll() is None:
                    process.kill()
    return 0


if __name__ == "__main__":
    sys.exit(main())
