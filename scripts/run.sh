#!/usr/bin/env bash
# Sets up, builds and starts Quelmar on its embedded database (created on first start).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh" "$here/build"
exec "$here/build/src/quelmar" "$@"
