#!/usr/bin/env bash
# Starts the real program in a fresh X server with COM1 on the simulated interface and waits
# until a screenshot shows coloured trace pixels in the plot. Stops only what it started.
set -euo pipefail
velkor=$1
source "$(dirname "$0")/xvfb.sh"

needs Xvfb import convert

tmp=$(mktemp -d)
trap stop_started EXIT

start_xvfb 1024x768x24
export DISPLAY=$display

env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY \
  HARDWARE_COM1=sim HARDWARE_COM2=/nonexistent "$velkor" >"$tmp/velkor.log" 2>&1 &
velkor_pid=$!
background_pids+=("$velkor_pid")

# Without a window manager the window's frame is its client area, placed at 192,107; the plot
# is 512 x 258 at 24,32 inside it.
wait_for "trace colours in the plot" 'traced 512x258+216+139'
echo "trace colours in the plot:"
grep -E '#(000000|0000FF|FF00FF|FF0000)\b' "$tmp/colours"
