#!/usr/bin/env bash
# Starts an X server, stops it, and starts the real program on the display it left behind, as a
# stale DISPLAY or a closed SSH forwarding leaves one: one line on standard error naming the
# display, exit status 1, no abort. Stops only what it started.
set -euo pipefail
velkor=$1
source "$(dirname "$0")/xvfb.sh"

needs Xvfb

tmp=$(mktemp -d)
trap stop_started EXIT

start_xvfb 640x480x24
kill "$xvfb_pid"
wait "$xvfb_pid" || true
background_pids=()  # stopped already; its PID may belong to another process by now

rc=0
env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY DISPLAY="$display" \
  HARDWARE_COM1=sim HARDWARE_COM2=/nonexistent "$velkor" >"$tmp/out" 2>"$tmp/err" || rc=$?
echo "exit status $rc; standard error:"
cat "$tmp/err"
[ "$rc" -eq 1 ] || { echo "expected exit status 1" >&2; exit 1; }
[ ! -s "$tmp/out" ] || { echo "unexpected standard output" >&2; exit 1; }
[ "$(wc -l <"$tmp/err")" -eq 1 ] || { echo "expected exactly one line" >&2; exit 1; }
grep -q "^velkor: cannot reach the display $display (DISPLAY); " "$tmp/err" ||
  { echo "the line does not name $display" >&2; exit 1; }
