#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite (unit, db, gui and device tests).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build="$here/build"
"$here/scripts/setup.sh" "$build"
export QT_QPA_PLATFORM=offscreen
# The tests of several workstations sharing a database run through a Firebird server on
# loopback as well as embedded. The server comes with the set-up: a run whose server does
# not come up fails here, and the server tests fail rather than skip
# (QUELMAR_SERVIDOR_EXIGIDO; a test binary run by hand without it skips them).
servidor_escuta() {
  local i
  for i in $(seq 1 "$1"); do
    timeout 2 bash -c ': </dev/tcp/localhost/3050' 2>/dev/null && return 0
    sleep 1
  done
  return 1
}
if ! servidor_escuta 1; then
  init=/etc/init.d/firebird3.0
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo -n)
  saida=$("${sudo_cmd[@]}" "$init" start 2>&1) || echo "test.sh: $init start failed: $saida" >&2
  if ! servidor_escuta 30; then
    echo "test.sh: the Firebird server did not come up: nothing listens on localhost:3050 after 30 s." >&2
    echo "test.sh: start it ($init start, as root) and run again." >&2
    exit 1
  fi
fi
export QUELMAR_SERVIDOR_EXIGIDO=1
cd "$build"
inicio=$SECONDS
status=0
# Most of the suite's time is waiting (serial line timings, kills and restarts, the
# server's work): more tests run at once than the machine has cores, eight at least.
jobs=$(nproc)
[ "$jobs" -lt 8 ] && jobs=8
ctest --output-on-failure -j"$jobs" --timeout 600 || status=$?
echo "test.sh: tests ran in $((SECONDS - inicio)) s"
exit "$status"
