#!/usr/bin/env bash
# The real program on a display that no X server serves, as a stale DISPLAY or a closed SSH
# forwarding leaves one: one line on standard error naming the display, exit status 1, no
# abort.
set -euo pipefail
velkor=$1

tmp=$(mktemp -d)
lock=
trap 'rm -rf "$tmp"; [ -z "$lock" ] || rm -f "$lock"' EXIT

# A display number that no X server may take while this script runs, however many start beside
# it: its lock file names this script's process, as a running server's names the server.
for n in $(seq 700 799); do
  if (set -o noclobber; printf '%10d\n' $$ >"/tmp/.X$n-lock") 2>/dev/null; then
    lock=/tmp/.X$n-lock
    break
  fi
done
[ -n "$lock" ] || { echo "no free display number from :700 to :799" >&2; exit 1; }
[ ! -e "/tmp/.X11-unix/X$n" ] || { echo "a server's socket is left at :$n" >&2; exit 1; }
display=":$n"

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
