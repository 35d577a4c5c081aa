#!/usr/bin/env bash
# A logout or a shutdown sends SIGTERM while the program records through an FTDI chip (the
# FT232R model behind libftdi's calls): it ends with status 0, and as its bus thread's last job
# it hands the chip back to the kernel's driver, the lines idle first: both released in
# bit-bang mode and in the UART's modem control, then the UART mode, then the close. Stops only
# what it started.
set -euo pipefail
velkor=$1
source "$(dirname "$0")/../window/xvfb.sh"

needs Xvfb openbox xdotool xprop

tmp=$(mktemp -d)
trap stop_started EXIT

start_xvfb 1024x768x24
export DISPLAY=$display
start_openbox
mkdir -p "$tmp/config" "$tmp/model"
events=$tmp/model/events.log

env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY HARDWARE_COM1=ftdi:A10K7Q3D HARDWARE_COM2=/nonexistent \
  XDG_CONFIG_HOME="$tmp/config" VELKOR_FTDI_MODEL="$tmp/model" "$velkor" >"$tmp/velkor.log" 2>&1 &
velkor_pid=$!
background_pids+=("$velkor_pid")
wait_for "main window" '[ -n "$(main_window)" ]'
wait_for "the chip in bit-bang mode" 'grep -q "bitmode SYNCBB" "$events" 2>/dev/null'
# Said at the end of the chip's first open: what a read's batch takes.
wait_for "the chip's figures" 'grep -q "^COM1 (ftdi:A10K7Q3D): .*one converter read takes" "$tmp/velkor.log"'

kill -TERM "$velkor_pid"
status=0
wait "$velkor_pid" || status=$?
background_pids=("${background_pids[@]/$velkor_pid}")
[ "$status" -eq 0 ] || fail "exit status $status on SIGTERM"

cat "$tmp/velkor.log" "$events"
[ "$(grep -c '^open$' "$events")" -eq 1 ] || fail "the chip was claimed more than once"
[ "$(tail -n 3 "$events")" = $'modem DTR=1 RTS=1\nbitmode RESET, SCL high, SDA high\nclose' ] ||
  fail "the chip was not handed back with its lines idle"
echo "SIGTERM: exit status 0, the chip handed back with its lines idle"
