#!/usr/bin/env bash
# Every way of ending ends, and leaves nothing broken behind. The program as main runs it, with
# the gates of gated_velkor, gets SIGTERM with each modal thing open, with a journal's write
# hung, and once more while that close hangs; a logout's pair or a burst of signals; or loses
# its X server in the middle of a check, a read or a sync. It ends with the status the case
# wants, opens nothing after its window has closed, and closes its port on the bus thread
# whenever that thread is idle. A save cut off at its bound leaves a temporary file that the
# next run's save into that folder removes; a ports.conf that is someone else's is never
# written.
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

# pause SECONDS: a wait in the shell itself, so that signals meant to come close together do.
mkfifo "$tmp/pause"
exec {pause}<>"$tmp/pause"
pause() { read -rt "$1" -u "$pause" || true; }

# send_signals GAP_S SIGNAL...: each signal to the program, GAP_S apart, until it has ended
# (the kernel hands its PID out again only after the others, not within the burst).
send_signals() {
  local gap=$1 signal
  shift
  for signal in "$@"; do
    kill -"$signal" "$velkor_pid" 2>/dev/null || break
    pause "$gap"
  done
}

# The running sweep's CSV holds a sample.
a_sample_recorded() {
  local csv
  csv=$(compgen -G "$folder/velkor-*.csv") && [ "$(grep -c $'\r$' "$csv")" -ge 2 ]
}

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

# The running sweep was saved whole: its CSV and its picture beside it.
the_pair_saved() {
  csv_of_whole_lines
  local csv
  csv=$(compgen -G "$folder/velkor-*.csv")
  [ -s "${csv%.csv}.png" ] || fail "no picture beside $csv"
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
    # Within 1 s of the first it would be the same ending.
    pause 1.1
    kill -TERM "$velkor_pid"
    ends_within 15
    expect_status $((128 + 15))
    in_log "velkor: a second signal while closing; ending at once"
    ! grep -q "still being written" "$tmp/velkor.log" || fail "it waited for the saver's bound"
    csv_of_whole_lines
    ;;
  hup-then-term | two-terms | term-burst)
    start every-sweep
    wait_for "a sample in the running sweep's CSV" a_sample_recorded
    case $case_name in
      hup-then-term) send_signals 0.005 HUP TERM ;;
      two-terms) send_signals 0.020 TERM TERM ;;
      term-burst) send_signals 0.001 $(printf 'TERM %.0s' {1..100}) ;;
    esac
    ends_within 15
    expect_status 0
    nothing_opened_after_closing
    the_pair_saved
    ! grep -q "second signal" "$tmp/velkor.log" || fail "a signal of the burst ended it at once"
    ;;
  left-temporary)
    start hung-picture
    wait_for "a sample in the running sweep's CSV" a_sample_recorded
    kill -TERM "$velkor_pid"
    ends_within 15
    expect_status 1
    left=$(compgen -G "$folder/.velkor-*.png~*.tmp") || fail "the cut save left no temporary file"
    # Its name: .<name>~<host>~<boot id>~<pid>-<n>.tmp
    fields=${left##*.png~}
    host=${fields%%~*}
    boot=${fields#*~}
    boot=${boot%%~*}
    # Of another boot of this host: left for good. Of a process that runs (this shell), of
    # another host, or no name of velkor's: they stay.
    other_boot="$folder/.old.png~$host~00000000-0000-0000-0000-000000000000~$$-0.tmp"
    staying=("$folder/.running.png~$host~$boot~$$-0.tmp"
             "$folder/.elsewhere.png~another-host~$boot~999999-0.tmp"
             "$folder/.plain.png.tmp")
    touch "$other_boot" "${staying[@]}"
    mv "$folder"/velkor-*.csv "$tmp/"  # the cut sweep's CSV, out of the way of the next
    start every-sweep
    wait_for "a sample in the running sweep's CSV" a_sample_recorded
    kill -TERM "$velkor_pid"
    ends_within 15
    expect_status 0
    the_pair_saved
    [ ! -e "$left" ] || fail "the cut save's temporary file is still there"
    [ ! -e "$other_boot" ] || fail "another boot's temporary file is still there"
    for file in "${staying[@]}"; do [ -e "$file" ] || fail "$file was removed"; done
    ls -la "$folder"
    ;;
  foreign-ports-conf)
    # A link to a file of someone else's, which holds no line velkor reads.
    printf 'secret\n' >"$tmp/secret"
    mkdir -p "$tmp/config/velkor"
    ln -s "$tmp/secret" "$tmp/config/velkor/ports.conf"
    start choose-sim
    wait_for "the choice" 'said chosen'
    kill -TERM "$velkor_pid"
    ends_within 15
    expect_status 0
    [ "$(cat "$tmp/secret")" = secret ] || fail "the linked file was written into"
    [ -L "$tmp/config/velkor/ports.conf" ] || fail "the link was replaced"
    in_log "chosen for this run, but not kept for the next start: $tmp/secret is not velkor's"
    ! compgen -G "$tmp/.secret*" || fail "a temporary file was left"
    ;;
  lost-display-check | lost-display-read | lost-display-sync)
    needs Xvfb
    start_xvfb 640x480x24
    start "hung-${case_name#lost-display-}" "$display"
    wait_for "the gate to hold" 'said hung'
    kill "$xvfb_pid"
    wait "$xvfb_pid" || true
    background_pids=("${background_pids[@]/$xvfb_pid}")
    ends_within 15
    expect_status 1
    in_log "velkor: the display has gone; ending at once"
    ! grep -E "Sanitizer|runtime error" "$tmp/velkor.log" || fail "a sanitizer reported"
    every_port_closed_by_the_bus_thread
    if [ "$case_name" = lost-display-sync ]; then
      # The line first, then the sync that hangs, given the saves' bound.
      in_log "velkor: the running sweep's CSV was still being synced 5 s after the display had gone"
      [ "$(grep -n 'display has gone' "$tmp/velkor.log" | cut -d: -f1)" -lt \
        "$(grep -n 'still being synced' "$tmp/velkor.log" | cut -d: -f1)" ] ||
        fail "the display's line came after the sync"
      csv_of_whole_lines
    fi
    ;;
  *)
    echo "no case $case_name" >&2
    exit 2
    ;;
esac
cat "$tmp/velkor.log" "$tmp/said"
