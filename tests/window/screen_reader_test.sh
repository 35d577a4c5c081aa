#!/usr/bin/env bash
# The window through the accessibility bus, as a screen reader gets it: a fresh X server with
# a window manager, a private session bus and the AT-SPI bus on it, Qt's bridge switched on,
# and real keys. screen_reader_tree.py reads the tree. Stops only what it started.
set -euo pipefail
velkor=$1
here=$(dirname "$0")
source "$here/xvfb.sh"

needs Xvfb openbox xdotool xprop dbus-daemon
[ -x /usr/libexec/at-spi-bus-launcher ] || { echo "SKIP: at-spi2-core not installed" >&2; exit 77; }
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null ||
  { echo "SKIP: python3-pyatspi not installed" >&2; exit 77; }

tmp=$(mktemp -d)
trap stop_started EXIT

start_xvfb 1024x768x24
export DISPLAY=$display
start_openbox

dbus-daemon --session --nofork --print-address=3 3>"$tmp/bus" >"$tmp/dbus.log" 2>&1 &
background_pids+=("$!")
deadline=$((SECONDS + hang_s))
while [ ! -s "$tmp/bus" ] && ((SECONDS < deadline)); do sleep 0.1; done
[ -s "$tmp/bus" ] || { echo "FAIL: no session bus" >&2; cat "$tmp/dbus.log" >&2; exit 1; }
DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$tmp/bus")
export DBUS_SESSION_BUS_ADDRESS
/usr/libexec/at-spi-bus-launcher --launch-immediately >"$tmp/atspi.log" 2>&1 &
background_pids+=("$!")

mkdir -p "$tmp/config"
env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 \
  HARDWARE_COM1=sim HARDWARE_COM2=/nonexistent XDG_CONFIG_HOME="$tmp/config" \
  "$velkor" >"$tmp/velkor.log" 2>&1 &
velkor_pid=$!
background_pids+=("$velkor_pid")

wait_for "main window" '[ -n "$(main_window)" ]'
/usr/bin/python3 "$here/screen_reader_tree.py" || fail "the tree as a screen reader gets it"
