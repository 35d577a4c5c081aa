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

env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY DISPLAY="$display" \
  HARDWARE_COM1=sim HARDWARE_COM2=/nonexistent "$velkor" >"$tmp/velkor.log" 2>&1 &
velkor_pid=$!
background_pids+=("$velkor_pid")

# Without a window manager the window's frame is its client area, placed at 192,107; the plot
# is 512 x 258 at 24,32 inside it.
plot=512x258+216+139
for _ in $(seq 60); do
  sleep 0.5
  if ! kill -0 "$velkor_pid" 2>/dev/null; then
    echo "velkor ended early:" >&2
    cat "$tmp/velkor.log" >&2
    exit 1
  fi
  DISPLAY="$display" screenshot "$tmp/shot.png" || continue
  colours=$(convert "$tmp/shot.png" -crop "$plot" +repage -format %c histogram:info:-)
  traces=$(grep -c -E '#(0000FF|FF00FF|FF0000)\b' <<<"$colours" || true)
  if [ "$traces" -gt 0 ]; then
    echo "trace colours in the plot:"
    grep -E '#(000000|0000FF|FF00FF|FF0000)\b' <<<"$colours"
    exit 0
  fi
done
echo "no trace colours in the plot after 30 s; colours seen:" >&2
echo "$colours" >&2
cat "$tmp/velkor.log" >&2
exit 1
