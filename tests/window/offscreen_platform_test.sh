#!/usr/bin/env bash
# Qt's own platforms need no display: chosen by QT_QPA_PLATFORM or by -platform, the recorder
# starts on the offscreen one and runs until it is stopped.
set -uo pipefail
velkor=$1

run() {
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HARDWARE_COM1=sim \
    HARDWARE_COM2=/nonexistent timeout 3 "$@" 2>&1
}

failed=0
for how in "QT_QPA_PLATFORM=offscreen $velkor" "$velkor -platform offscreen"; do
  # shellcheck disable=SC2086 # the words of $how are the command
  out=$(run env $how)
  rc=$?
  echo "$how: exit status $rc (124: still running when stopped)"
  [ -n "$out" ] && echo "$out"
  [ "$rc" -eq 124 ] || failed=1
done
exit "$failed"
