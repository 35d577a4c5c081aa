#!/usr/bin/env bash
# Every way of ending ends, and leaves nothing broken behind. The program as main runs it, with
# the gates of gated_velkor, gets SIGTERM with each modal thing open, with a journal's write
# hung, and once more while that close hangs; or loses its X server in the middle of a check
# or a read. It ends with the status the case wants, opens nothing after its window has
# closed, and closes its port on the bus thread whenever that thread is idle.
# Usage: ending_test.sh GATED_VELKOR CASE. Stops only what it started.
set -euo pipefail
helper=$1
case_name=$2
source "$(dirname "$0")/../window/xvfb.sh"

tmp=$(mktemp -d)
trap stop_started EXIT
folder=$tmp/sweeps
mkdir -p "$tmp/config" "$folder"

# start SCENARIO [DISPLAY]: the program in the background, on that X display or offscreen;
# what it says in $tmp/said, its standard error in $tmp/velkor.log.
start() {
  local platform=(QT_QPA_PLATFORM=offscreen)
  [ -z "${2:-}" ] || platform=(-u QT_QPA_PLATFORM -u WAYLAND_DISPLAY DISPLAY="$2")
  env "${platform[@]}" HARDWARE_COM1=sim HARDWARE_COM2=/nonexistent XDG_CONFIG_HOME="$tmp/config" \
    "$helper" "$1" "$folder" >"$tmp/said" 2>"$tmp/velkor.log" &
  velkor_pid=$!
  background_pids+=("$velkor_pid")
}

said() { grep -qx "$1" "$tmp/said"; }

# ends_within SECONDS: waits by the clock until the program has ended and sets $status. One
# still running then is stopped, and the test fails: it would have run until SIGKILL.
ends_within() {
  local deadline=$((SECONDS + $1)) since=$EPOCHREALTIME
  while kill -0 "$velkor_pid" 2>/dev/null; do
    if ((SECONDS >= deadline)); then
      kill -KILL "$velkor_pid"
      fail "still running $1 s after the signal; it said: $(tr '\n' ';' <"$tmp/said")"
    fi
    sleep 0.1
  done
  status=0
  wait "$velkor_pid" || status=$?
  background_pids=("${background_pids[@]/$velkor_pid}")
  echo "$case_name: exit status $status," \
    "$(awk -v a="$since" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.2f", b - a }') s after the last act"
}

expect_status() { [ "$status" -eq "$1" ] || fail "exit status $status, not $1"; }

# Nothing was shown after the window got its close event.
nothing_opened_after_closing() {
  said closing || fail "the window was not closed"
  if sed -n '/^closing$/,$p' "$tmp/said" | grep '^shown'; then
    fail "a dialog was shown after the window had closed"
  fi
}

# Each port opened was closed, by the bus thread.
every_port_closed_by_the_bus_thread() {
  local opened
  opened=$(grep -c '^opened ' "$tmp/said") || fail "no port was opened"
  for ((n = 1; n <= opened; n++)); do
    said "closed $n on the bus thread" || fail "port $n was not closed by the bus thread"
  done
}

# The running sweep's CSV: its header, then whole lines only.
csv_of_whole_lines() {
  local csv
  csv=$(compgen -G "$folder/velkor-*.csv") || fail "no CSV in $folder"
  head -n1 "$csv" | grep -q '^time,column,ch0,ch1,ch2,ch3,status' || fail "$csv has no header"
  [ "$(grep -c $'\r$' "$csv")" -ge 2 ] || fail "$csv holds no sample"
  [ "$(grep -c $'\r$' "$csv")" -eq "$(wc -l <"$csv")" ] || fail "$csv holds a line cut short"
  [ -z "$(tail -c1 "$csv")" ] || fail "$csv ends in the middle of a line"
}

in_log() { grep -qF "$1" "$tmp/velkor.log" || fail "standard error does not say: $1"; }

case $case_name in
  save-dialog | folder-dialog)
    start "$case_name"
    wait_for "the dialog" 'said "shown QFileDialog"'
    kill -TERM "$velkor_pid"
    ends_within 15
    expect_status 0
    nothing_opened_after_closing
    every_port_closed_by_the_bus_thread
    ;;
  question)
    touch "$folder/taken.csv"
    start question
    wait_for "the replace question" 'said "shown QMessageBox"'
    kill -TERM "$velkor_pid"
    ends_within 15
    expect_status 0
    nothing_opened_after_closing
    [ ! -s "$folder/taken.csv" ] || fail "the file the question was about was replaced"
    ;;
  closing-failure)
    # The folder goes while the sweep is recorded: the picture at its end cannot be written.
    start every-sweep
    wait_for "the running sweep's CSV" 'compgen -G "$folder/velkor-*.csv" >/dev/null'
    rm -r "$folder"
    kill -TERM "$velkor_pid"
    ends_within 15
    expect_status 0
    nothing_opened_after_closing
    in_log "velkor: Das Bild des Sweeps wurde nicht gespeichert ("
    ;;
  hung-journal)
    start hung-journal
    wait_for "the journal's write to hang" 'said hung'
    kill -TERM "$velkor_pid"
    ends_within 15
    expect_status 1
    in_log "velkor: a sweep's files were still being written 5 s after closing; ending without them"
    csv_of_whole_lines
    every_port_closed_by_the_bus_thread
    ;;
  second-signal)
    start hung-journal
    wait_for "the journal's write to hang" 'said hung'
    kill -TERM "$velkor_pid"
    wait_for "the close" 'said closing'
    kill -TERM "$velkor_pid"
    ends_within 15
    expect_status $((128 + 15))
    in_log "velkor: a second signal while closing; ending at once"
    ! grep -q "still being written" "$tmp/velkor.log" || fail "it waited for the saver's bound"
    csv_of_whole_lines
    ;;
  lost-display-check | lost-display-read)
    needs Xvfb
    start_xvfb 640x480x24
    start "hung-${case_name#lost-display-}" "$display"
    wait_for "the bus to hang" 'said hung'
    kill "$xvfb_pid"
    wait "$xvfb_pid" || true
    background_pids=("${background_pids[@]/$xvfb_pid}")
    ends_within 15
    expect_status 1
    in_log "velkor: the display has gone; ending at once"
    ! grep -E "Sanitizer|runtime error" "$tmp/velkor.log" || fail "a sanitizer reported"
    every_port_closed_by_the_bus_thread
    ;;
  *)
    echo "no case $case_name" >&2
    exit 2
    ;;
esac
cat "$tmp/velkor.log" "$tmp/said"
