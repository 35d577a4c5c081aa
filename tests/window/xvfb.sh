# Sourced by the window's test scripts. start_xvfb GEOMETRY starts a fresh X server on a free
# display, in the background, and sets xvfb_pid and display; start_openbox then puts a window
# manager on it. Both need $tmp.

# Every wait ends by the clock only to catch a hang: a sanitizer build beside a full CPU load
# may take tens of seconds to show its window.
hang_s=60

# needs TOOL...: the test is skipped (status 77) when one of them is not installed.
needs() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool not installed" >&2; exit 77; }
  done
}

# What a script started in the background: stop_started, its EXIT trap, stops them newest
# first, by these PIDs alone, and removes $tmp.
background_pids=()
stop_started() {
  set +e
  for ((i = ${#background_pids[@]} - 1; i >= 0; i--)); do
    kill "${background_pids[i]}" 2>/dev/null
    wait "${background_pids[i]}" 2>/dev/null
  done
  rm -rf "$tmp"
}

start_xvfb() {
  # -displayfd makes the server pick a free display and write its number once it accepts clients.
  Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp 3>"$tmp/display" >"$tmp/xvfb.log" 2>&1 &
  xvfb_pid=$!
  background_pids+=("$xvfb_pid")
  local deadline=$((SECONDS + hang_s))
  while [ ! -s "$tmp/display" ] && ((SECONDS < deadline)) && kill -0 "$xvfb_pid" 2>/dev/null; do
    sleep 0.1
  done
  [ -s "$tmp/display" ] || { echo "Xvfb did not start:" >&2; cat "$tmp/xvfb.log" >&2; exit 1; }
  display=":$(head -n1 "$tmp/display")"
}

# Starts openbox on $display in the background and waits until it manages windows: a window
# mapped while the window manager is still starting may be left unmapped.
start_openbox() {
  DISPLAY="$display" openbox >"$tmp/openbox.log" 2>&1 &
  local openbox_pid=$!
  background_pids+=("$openbox_pid")
  local deadline=$((SECONDS + hang_s))
  while ((SECONDS < deadline)) && kill -0 "$openbox_pid" 2>/dev/null; do
    DISPLAY="$display" x_tool xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null |
      grep -q 'window id' && return 0
    sleep 0.1
  done
  echo "openbox did not start on $display:" >&2
  cat "$tmp/openbox.log" >&2
  kill -0 "$xvfb_pid" 2>/dev/null || echo "Xvfb is gone:" >&2
  cat "$tmp/xvfb.log" >&2
  exit 1
}

# For scripts that drive the program in $velkor_pid, its output in $tmp/velkor.log.
fail() {
  echo "FAIL: $*" >&2
  cat "$tmp/velkor.log" >&2
  exit 1
}

# The X tools that read the screen get a time limit: on a loaded machine one may stall on the
# server, and a script must end as a failure that shows the program's log, or retry, never by
# the test's timeout.
x_tool() { timeout 5 "$@"; }

# The program's visible windows: the message, the main window, an open menu, a dialog.
windows() { x_tool xdotool search --onlyvisible --classname velkor 2>/dev/null | wc -l; }
main_window() {
  x_tool xdotool search --onlyvisible --name '^I2C PCF8591 VELKOR' 2>/dev/null | head -n1
}
# screenshot FILE: the whole screen.
screenshot() { x_tool import -window root "$1" 2>/dev/null; }

# traced GEOMETRY: the screen's rectangle WxH+X+Y shows trace colours other than black; its
# colours are left in $tmp/colours.
traced() {
  screenshot "$tmp/shot.png" || return 1
  convert "$tmp/shot.png" -crop "$1" +repage -format %c histogram:info:- >"$tmp/colours"
  grep -q -E '#(0000FF|FF00FF|FF0000)\b' "$tmp/colours"
}

# wait_for WHAT TEST: until the shell test holds, while the program runs; up to hang_s by the
# clock.
wait_for() {
  local what=$1 test=$2
  local deadline=$((SECONDS + hang_s))
  while ((SECONDS < deadline)); do
    eval "$test" && return 0
    kill -0 "$velkor_pid" 2>/dev/null || fail "velkor ended while waiting for $what"
    sleep 0.1
  done
  fail "no $what after $hang_s s"
}
