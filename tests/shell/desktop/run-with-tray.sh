#!/usr/bin/env bash
# Runs a command on an X server of its own (Xvfb, on the first free display) with a
# system tray on it (trayer), and Qt on the xcb platform: the desktop the tray tests
# need. Each run has its own server, so tests using it run in parallel.
#   run-with-tray.sh command [args...]
set -uo pipefail
for tool in Xvfb trayer setpriv; do
  command -v "$tool" >/dev/null || { echo "run-with-tray.sh: $tool is missing (scripts/setup.sh installs it)" >&2; exit 1; }
done

dir=$(mktemp -d "${TMPDIR:-/tmp}/quelmar-tray.XXXXXX")
xvfb=""
tray=""
cleanup() {
  [ -n "$tray" ] && kill "$tray" 2>/dev/null && wait "$tray" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
# Everything started here gets a parent-death signal: a script killed from outside (a
# test's time bound) takes its X server, its tray and the test along, none left behind.
morre_junto=(setpriv --pdeathsig KILL)

# Xvfb picks a free display and writes its number once it accepts connections.
mkfifo "$dir/display"
"${morre_junto[@]}" Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3>"$dir/display" >"$dir/xvfb.log" 2>&1 &
xvfb=$!
display=""
read -r -t 30 display <"$dir/display" || true
if [ -z "$display" ]; then
  echo "run-with-tray.sh: Xvfb did not start" >&2
  cat "$dir/xvfb.log" >&2
  exit 1
fi
export DISPLAY=":$display"

"${morre_junto[@]}" trayer --edge top --align right --expand false --widthtype request --height 24 \
  >"$dir/trayer.log" 2>&1 &
tray=$!

# No session bus: Qt must use the tray on this display, not a desktop's D-Bus one.
unset DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb
# The tests wait (paced) for the tray to come up and fail if it never does.
export QUELMAR_DESKTOP_COM_BANDEJA=1
"${morre_junto[@]}" "$@"
rc=$?
if [ "$rc" -ne 0 ] && ! kill -0 "$tray" 2>/dev/null; then
  echo "run-with-tray.sh: trayer ended early:" >&2
  cat "$dir/trayer.log" >&2
fi
exit "$rc"
