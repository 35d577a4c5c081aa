# Sourced by the window's test scripts. start_xvfb GEOMETRY starts a fresh X server on a free
# display, in the background, and sets xvfb_pid and display; it needs $tmp, and the caller's
# cleanup stops the server.
start_xvfb() {
  # -displayfd makes the server pick a free display and write its number once it accepts clients.
  Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp 3>"$tmp/display" >"$tmp/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [ -s "$tmp/display" ] && break
    sleep 0.1
  done
  [ -s "$tmp/display" ] || { echo "Xvfb did not start:" >&2; cat "$tmp/xvfb.log" >&2; exit 1; }
  display=":$(head -n1 "$tmp/display")"
}
