#!/usr/bin/env python3
"""Checks that includes between src/ folders only point down the layers:
platform <- core <- media, ui <- subsystems <- app. A subsystem may include only the
subsystems it is built on. The layers under the picture document (imagedoc) and the video
document (video) stay free of Qt Widgets: their code includes no Qt Widgets header and nothing from a layer that may, and
their libraries link neither Qt Widgets nor a library that does. Prints every arrow that
breaks a rule; exits 1 if any."""
import glob
import os
import re
import subprocess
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
    "imagedoc": BASE | {"media", "clipboard"},
    "imageeditor": BASE | {"media", "ui", "clipboard", "translate", "capture", "imagedoc"},
    "meeting/library": BASE | {"ui", "clipboard"},
    "meeting/recorder": BASE | {"media", "translate", "meeting/library"},
    "meeting/ui": BASE | {"media", "ui", "notch", "translate", "meeting/library",
                          "meeting/recorder"},
    "video": BASE | {"media", "clipboard"},
    "videoeditor": BASE | {"media", "ui", "video"},
}
NESTED = ("meeting",)  # folders whose subfolders are layers of their own
# Single files a layer may include from a folder it is not built on.
ALLOWED_FILES = {"imagedoc": {"capture/CaptureFiles.h"}, "video": {"capture/CaptureFiles.h"}}

# Code that must build without Qt Widgets, by layer and by single file, and the libraries
# made of it.
NO_WIDGETS = {"platform", "core", "media", "clipboard", "imagedoc", "video"}
NO_WIDGETS_FILES = {"capture/CaptureFiles.h", "capture/CaptureFiles.cpp"}
NO_WIDGETS_LIBS = {"vx_platform", "vx_core", "vx_media", "vx_media_av", "vx_clipboard",
                   "vx_capture_files", "vx_imagedoc", "vx_video",
                   # stand-ins that open C libraries on first use
                   "vx_lazy", "vx_lazy_av", "vx_lazy_ocr", "vx_lazy_heif", "vx_lazy_sphinx",
                   "vx_lazy_pictures"}

root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src")
include = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)
system_include = re.compile(r'^\s*#\s*include\s*<([^>]+)>', re.M)


def widgets_headers():
    """The names Qt Widgets' headers go by, read from the installed Qt."""
    roots = []
    if os.environ.get("VX_QT_HEADERS"):
        roots.append(os.environ["VX_QT_HEADERS"])
    try:
        roots.append(subprocess.run(["qtpaths6", "--query", "QT_INSTALL_HEADERS"],
                                    capture_output=True, text=True, check=True).stdout.strip())
    except (OSError, subprocess.CalledProcessError):
        pass
    roots += glob.glob("/usr/include/*/qt6") + ["/usr/include/qt6"]
    for qt in roots:
        folder = os.path.join(qt, "QtWidgets")
        if os.path.isdir(folder):
            return set(os.listdir(folder))
    sys.exit("check-layers: Qt Widgets headers not found; set VX_QT_HEADERS")


def needs_no_widgets(path):
    return layer_of(path) in NO_WIDGETS or path in NO_WIDGETS_FILES


def layer_of(path):
    parts = path.split("/")
    if parts[0] in NESTED and len(parts) > 2:
        return parts[0] + "/" + parts[1]
    return parts[0] if len(parts) > 1 else None


problems = []
widgets = widgets_headers()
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
        if needs_no_widgets(rel):
            for header in system_include.findall(text):
                if header in widgets or header.startswith("QtWidgets/"):
                    problems.append(f"{rel}: includes the Qt Widgets header <{header}>")
            for target_path in include.findall(text):
                if not needs_no_widgets(target_path):
                    problems.append(f"{rel}: code without widgets may not include "
                                    f"{target_path}")
        for target_path in include.findall(text):
            target = layer_of(target_path)
            if target_path in ALLOWED_FILES.get(source, ()):
                continue
            if target is None:
                problems.append(f"{rel}: include without its folder: \"{target_path}\"")
            elif target == source:
                continue
            elif source not in ALLOWED:
                problems.append(f"{rel}: folder {source} has no place in the layers")
            elif target not in ALLOWED[source]:
                problems.append(f"{rel}: {source} may not include {target_path}")

# The libraries without widgets link none, directly or through another library.
link = re.compile(r"target_link_libraries\(\s*(\S+)([^)]*)\)", re.S)
for cmake in glob.glob(os.path.join(root, "**", "CMakeLists.txt"), recursive=True):
    with open(cmake, encoding="utf-8") as f:
        text = re.sub(r"#.*", "", f.read())
    where = os.path.relpath(cmake, os.path.join(root, ".."))
    for target, items in link.findall(text):
        if target not in NO_WIDGETS_LIBS:
            continue
        for item in items.split():
            if "Widgets" in item:
                problems.append(f"{where}: {target} links {item}")
            elif item.startswith("vx_") and item not in NO_WIDGETS_LIBS:
                problems.append(f"{where}: {target} links {item}, which may use widgets")

for line in sorted(set(problems)):
    print(line)
sys.exit(1 if problems else 0)
