#!/usr/bin/env bash
# Runs a command inside a private desktop session: Xvfb 1920x1080x24, openbox, a tray
# (trayer), a D-Bus session bus, the AT-SPI bus and PulseAudio with a null sink.
# Every service is started for this run and stopped afterwards by its process id.
set -euo pipefail

run_dir=$(mktemp -d /tmp/vx-session-XXXXXX)
chmod 700 "$run_dir"
pids=()

cleanup() {
  local status=$?
  for (( i=${#pids[@]}-1; i>=0; i-- )); do
    kill -TERM -- "-${pids[i]}" 2>/dev/null || kill -TERM "${pids[i]}" 2>/dev/null || true
  done
  sleep 0.3
  for pid in "${pids[@]}"; do kill -KILL -- "-$pid" 2>/dev/null || true; done
  rm -rf "$run_dir"
  exit $status
}
trap cleanup EXIT INT TERM

# Starts a service in its own process group so that its children stop with it.
start() {
  setsid "$@" </dev/null >>"$run_dir/services.log" 2>&1 &
  pids+=($!)
}

wait_for() { # wait_for <what> <test command...>
  local what=$1; shift
  for _ in $(seq 1 100); do "$@" && return 0; sleep 0.1; done
  echo "x11-session: $what did not start" >&2
  cat "$run_dir/services.log" >&2
  return 1
}

export XDG_RUNTIME_DIR="$run_dir/runtime"
mkdir -m 700 -p "$XDG_RUNTIME_DIR"

# X server: let Xvfb pick a free display and tell us which.
exec 3>"$run_dir/display"
setsid Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp </dev/null >>"$run_dir/services.log" 2>&1 &
pids+=($!)
exec 3>&-
wait_for "Xvfb" test -s "$run_dir/display"
export DISPLAY=":$(head -n1 "$run_dir/display")"

start dbus-daemon --session --nofork --nopidfile --address="unix:path=$run_dir/bus"
export DBUS_SESSION_BUS_ADDRESS="unix:path=$run_dir/bus"
wait_for "D-Bus" test -S "$run_dir/bus"

start /usr/libexec/at-spi-bus-launcher --launch-immediately
# Accessibility on, as on a desktop where the program has been granted it; tests that
# need it off switch it off themselves.
accessibility_on() {
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
    org.freedesktop.DBus.Properties.Set string:org.a11y.Status string:IsEnabled \
    variant:boolean:true >/dev/null 2>&1
}
wait_for "AT-SPI" accessibility_on
start openbox --sm-disable
start trayer --edge top --align right --widthtype request --height 24 --SetDockType true

mkdir -p "$run_dir/pulse"
start pulseaudio --system=false --exit-idle-time=-1 --disallow-exit -n --daemonize=no \
  --use-pid-file=false \
  --load="module-native-protocol-unix socket=$run_dir/pulse/native auth-anonymous=1" \
  --load="module-null-sink sink_name=vx_null sink_properties=device.description=Null" \
  --load="module-null-sink sink_name=vx_mic sink_properties=device.description=Mic"
export PULSE_SERVER="unix:$run_dir/pulse/native"
wait_for "PulseAudio" test -S "$run_dir/pulse/native"

wait_for "window manager" sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window'

export QT_QPA_PLATFORM=xcb
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
"$@"
