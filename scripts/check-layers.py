#!/usr/bin/env python3
"""Checks that includes between src/ folders only point down the layers:
platform <- core <- media, ui <- subsystems <- app. A subsystem may include only the
subsystems it is built on. Prints every arrow that breaks the rule; exits 1 if any."""
import os
import re
import sys

# Folder -> the folders its code may include (besides itself).
BASE = {"platform", "core"}
ALLOWED = {
    "platform": set(),
    "core": {"platform"},
    "media": BASE,
    "ui": BASE,
    "clipboard": BASE | {"ui"},
    "translate": BASE | {"ui", "clipboard"},
    "notch": BASE | {"ui", "clipboard", "translate"},
    "capture": BASE | {"media", "ui", "clipboard", "translate", "notch"},
    "imageeditor": BASE | {"media", "ui", "clipboard", "translate", "capture"},
    "meeting/library": BASE | {"ui", "clipboard"},
    "meeting/recorder": BASE | {"media", "translate", "meeting/library"},
    "meeting/ui": BASE | {"media", "ui", "notch", "translate", "meeting/library",
                          "meeting/recorder"},
    "video": BASE | {"media", "ui", "clipboard", "notch", "capture"},
    "videoeditor": BASE | {"media", "ui", "video"},
}
NESTED = ("meeting",)  # folders whose subfolders are layers of their own

root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src")
include = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


def layer_of(path):
    parts = path.split("/")
    if parts[0] in NESTED and len(parts) > 2:
        return parts[0] + "/" + parts[1]
    return parts[0] if len(parts) > 1 else None


problems = []
for folder, _, files in os.walk(root):
    for name in files:
        if not name.endswith((".h", ".cpp")):
            continue
        rel = os.path.relpath(os.path.join(folder, name), root)
        source = layer_of(rel)
        if source is None or source == "app":
            continue
        with open(os.path.join(folder, name), encoding="utf-8") as f:
            text = f.read()
        for target_path in include.findall(text):
            target = layer_of(target_path)
            if target is None:
                problems.append(f"{rel}: include without its folder: \"{target_path}\"")
            elif target == source:
                continue
            elif source not in ALLOWED:
                problems.append(f"{rel}: folder {source} has no place in the layers")
            elif target not in ALLOWED[source]:
                problems.append(f"{rel}: {source} may not include {target_path}")

for line in sorted(set(problems)):
    print(line)
sys.exit(1 if problems else 0)
