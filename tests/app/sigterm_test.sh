#!/usr/bin/env bash
# A logout or a shutdown sends SIGTERM: the real program, recording every sweep into a folder
# chosen with the mouse and keys under a window manager, ends with status 0, and the sweep it
# was in the middle of is on disk, its CSV of whole lines with its picture beside it. Stops
# only what it started.
set -euo pipefail
velkor=$1
source "$(dirname "$0")/../window/xvfb.sh"

needs Xvfb openbox xdotool xwininfo xprop

tmp=$(mktemp -d)
trap stop_started EXIT

start_xvfb 1024x768x24
export DISPLAY=$display
start_openbox
mkdir -p "$tmp/config" "$tmp/sweeps"

# The folder dialog opens in the home folder, which is the one to record into.
env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY HARDWARE_COM1=sim HARDWARE_COM2=/nonexistent \
  XDG_CONFIG_HOME="$tmp/config" XDG_CACHE_HOME="$tmp/cache" HOME="$tmp/sweeps" \
  "$velkor" >"$tmp/velkor.log" 2>&1 &
velkor_pid=$!
background_pids+=("$velkor_pid")
wait_for "main window" '[ -n "$(main_window)" ]'
wait_for "the main window to be active" '[ "$(x_tool xdotool getactivewindow)" = "$(main_window)" ]'

# The plot's menu, its second item "Jeden Sweep speichern…", then Return in the folder dialog.
# Typing a path there is no part of this: on a loaded machine Qt's dialog may take keys while it
# thinks no window is active, and then chooses a folder on the way to the one typed.
geometry=$(x_tool xwininfo -id "$(main_window)")
left=$(awk '/Absolute upper-left X/ {print $4}' <<<"$geometry")
top=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$geometry")
xdotool mousemove $((left + 24 + 200)) $((top + 32 + 100)) click 3
wait_for "the plot's menu" '[ "$(windows)" -ge 2 ]'
xdotool key Down Down Return
wait_for "the folder dialog" '[ "$(windows)" -ge 2 ] && xdotool getactivewindow getwindowname | grep -q Ordner'
xdotool key Return
wait_for "the folder dialog to close" '[ "$(windows)" -eq 1 ]'
wait_for "the running sweep's CSV" 'compgen -G "$tmp/sweeps/velkor-*.csv" >/dev/null'
csv=$(compgen -G "$tmp/sweeps/velkor-*.csv")
wait_for "three samples in the CSV" '[ "$(wc -l <"$csv")" -ge 4 ]'

kill -TERM "$velkor_pid"
status=0
wait "$velkor_pid" || status=$?
background_pids=("${background_pids[@]/$velkor_pid}")
[ "$status" -eq 0 ] || fail "exit status $status on SIGTERM"

ls -l "$tmp/sweeps"
[ -f "${csv%.csv}.png" ] || fail "no picture beside $csv"
lines=$(grep -c $'\r$' "$csv")
[ "$lines" -ge 3 ] || fail "$csv has $lines lines"
[ "$(wc -l <"$csv")" -eq "$lines" ] || fail "$csv holds a line that is not whole"
head -n1 "$csv" | grep -q '^time,column,ch0,ch1,ch2,ch3,status' || fail "$csv has no header"
echo "SIGTERM: exit status 0, $((lines - 1)) samples in $(basename "$csv") and its picture"
