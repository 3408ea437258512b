#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite (unit, db, gui and device tests).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build="$here/build"
"$here/scripts/setup.sh" "$build"
export QT_QPA_PLATFORM=offscreen
# The one database test through a Firebird server on loopback needs it running; the
# test skips itself when nothing listens on 127.0.0.1:3050.
if [ "$(id -u)" -eq 0 ] && [ -x /etc/init.d/firebird3.0 ]; then
  /etc/init.d/firebird3.0 start >/dev/null 2>&1 || true
fi
cd "$build"
inicio=$SECONDS
status=0
ctest --output-on-failure -j"$(nproc)" --timeout 600 || status=$?
echo "test.sh: tests ran in $((SECONDS - inicio)) s"
exit "$status"
