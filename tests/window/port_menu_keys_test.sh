#!/usr/bin/env bash
# A new user's start, with real key events in a fresh X server with a window manager: no
# HARDWARE_COMn, a scratch ports.conf that maps both ports to devices that do not exist. The
# window shows at once, the message comes over it and is closed with Return; the context-menu
# key and Shift+F10 on the focused COM1 button each open its menu; the simulated interface is
# chosen from it with the arrow keys. Then the plot must show traces and ports.conf must keep
# the choice. Stops only what it started.
set -euo pipefail
velkor=$1
source "$(dirname "$0")/xvfb.sh"

needs Xvfb openbox xdotool xwininfo xprop import convert

tmp=$(mktemp -d)
trap stop_started EXIT

start_xvfb 1024x768x24
export DISPLAY=$display
start_openbox

mkdir -p "$tmp/config/velkor"
printf '# both ports on devices that are not there\nCOM1=/nonexistent/one\nCOM2=/nonexistent/two\n' \
  >"$tmp/config/velkor/ports.conf"

started=$(date +%s.%N)
env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY -u HARDWARE_COM1 -u HARDWARE_COM2 \
  XDG_CONFIG_HOME="$tmp/config" "$velkor" >"$tmp/velkor.log" 2>&1 &
velkor_pid=$!
background_pids+=("$velkor_pid")

# The window shows at once; the message comes over it when the search has failed.
wait_for "main window" '[ -n "$(main_window)" ]'
shown=$(date +%s.%N)
wait_for "message over the window after the failed search" '[ "$(windows)" -ge 2 ]'
boxed=$(date +%s.%N)
wait_for "the message to have the focus" '[ "$(xdotool getactivewindow 2>/dev/null)" != "$(main_window)" ]'
sleep 0.3
xdotool key Return
wait_for "message closed" '[ "$(windows)" -eq 1 ]'
sleep 0.3

xdotool key Menu
wait_for "menu from the context-menu key" '[ "$(windows)" -eq 2 ]'
echo "the context-menu key opened the menu"
xdotool key Escape
wait_for "menu closed" '[ "$(windows)" -eq 1 ]'

xdotool key shift+F10
wait_for "menu from Shift+F10" '[ "$(windows)" -eq 2 ]'
echo "Shift+F10 opened the menu"
# From the bottom: "Erneut prüfen", "Anderes Gerät…", the simulated interface.
chose=$(date +%s.%N)
xdotool key Up Up Up Return

geometry=$(x_tool xwininfo -id "$(main_window)")
left=$(awk '/Absolute upper-left X/ {print $4}' <<<"$geometry")
top=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$geometry")
wait_for "trace colours in the plot" 'traced "512x258+$((left + 24))+$((top + 32))"'
recording=$(date +%s.%N)

grep -qx 'COM1=sim' "$tmp/config/velkor/ports.conf" || fail "ports.conf lacks COM1=sim"
grep -qx '# both ports on devices that are not there' "$tmp/config/velkor/ports.conf" ||
  fail "ports.conf lost its comment"
[ "$(grep -c 'no such device' "$tmp/velkor.log")" -eq 2 ] || fail "not one line per port on stderr"
awk -v s="$started" -v w="$shown" -v b="$boxed" -v c="$chose" -v r="$recording" 'BEGIN {
  printf "start to window %.2f s, start to message %.2f s, choice to traces %.2f s, start to traces %.2f s\n", w - s, b - s, r - c, r - s
}'
cat "$tmp/config/velkor/ports.conf"
