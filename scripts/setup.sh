#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Velmoratix needs.
# Quick when everything is already present; never prompts.
set -euo pipefail

PACKAGES=(
  # build
  cmake ninja-build g++ ccache pkg-config git lld
  clang-format python3 # the format and layer checks of the test run
  qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev qt6-speech-dev qt6-svg-dev
  qt6-declarative-dev # the TextToSpeech CMake package asks for QmlIntegration
  libqt6svg6 qt6-qpa-plugins qt6-speech-flite-plugin qt6-image-formats-plugins
  qt6-translations-l10n # Qt's own dialogs and buttons in the interface language
  libxcb1-dev libxcb-xtest0-dev libxcb-xkb-dev libxcb-xinput-dev libxcb-shape0-dev
  libxcb-xfixes0-dev libxcb-randr0-dev libxcb-shm0-dev libxcb-damage0-dev libxcb-ewmh-dev
  libxcb-icccm4-dev
  libxcb-record0-dev # key and button events with their pointer positions
  libxcb-res0-dev # the process behind a window, for the program that owns the clipboard
  libxkbcommon-dev libxkbcommon-x11-dev libx11-dev libicu-dev
  libatspi2.0-dev # reading other programs' selections
  # text recognition: the engine and the English and Vietnamese models at least
  libtesseract-dev libleptonica-dev tesseract-ocr tesseract-ocr-eng tesseract-ocr-vie
  # image analysis: faces and foreground (OpenCV), phone numbers in recognised text
  libopencv-core-dev libopencv-imgproc-dev libopencv-objdetect-dev opencv-data
  libphonenumber-dev
  libheif-dev # the editor's HEIC output
  liblcms2-dev libtiff-dev # pictures opened: colour profiles Qt does not read, every TIFF kind
  libpng-dev # the 16-bit PNGs with a transparent colour that Qt reads wrongly
  libimage-exiftool-perl libtiff-tools # the picture tests' fixtures (Exif orientation, tiled TIFF)
  libgtest-dev libgmock-dev libbenchmark-dev
  libopencv-core-dev libopencv-imgproc-dev # the blur benchmark's reference
  # meeting audio: decoding, AAC files, channel files; the ffmpeg command for tests and benchmark
  libavformat-dev libavcodec-dev libswresample-dev libavutil-dev libsndfile1-dev ffmpeg
  # movies: thumbnails, HEVC re-encoding, GIF palettes
  libswscale-dev libavfilter-dev libx265-dev
  # meeting capture and speech: PulseAudio client, pocketsphinx with its English model, and
  # the recordings of natural speech the recognition tests use
  libpulse-dev libpocketsphinx-dev pocketsphinx-en-us pocketsphinx-testdata
  libavdevice-dev # screen recordings: the desktop's sound through the PulseAudio input
  # fonts the interface draws with
  fonts-material-design-icons-iconfont fonts-dejavu-core fonts-noto-core fonts-noto-cjk
  fonts-noto-color-emoji # the language flags
  # test environment: X server, window manager, tray host, session bus, AT-SPI, sound
  xvfb xauth openbox trayer dbus dbus-x11 at-spi2-core pulseaudio pulseaudio-utils
  x11-utils xdotool imagemagick procps xclip
  x11-xserver-utils # xrandr: a screen that changes size
  gdb # the stacks of a program that stopped answering, in a failing test's report
  mousepad # a GTK 3 editor with tabs, whose selections the tests read
  xterm sakura # terminals a paste reaches: xterm's own keys, and a VTE one
  python3-gi gir1.2-gtk-3.0 # a GTK 3 clipboard owner the clipboard tests copy with
  python3-fuse fuse3 # a folder whose writes never answer, as a dead network disk's
  locales # the sources of the comma region the tests make with localedef
  libfuse3-dev # a folder on a slow disk, for the quit's waits
  copyq # a tray clipboard program whose copies come from a window it never shows
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq </dev/null
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
