#!/usr/bin/env bash
# Builds the Debian package of Quelmar, quelmar_<version>_<arch>.deb, into
# <build-dir>/pacote/: the set-up and build of scripts/setup.sh (a tree already built is
# not compiled again), then CPack on the installed layout (cmake --install, stripped;
# dependencies from dpkg-shlibdeps plus those named in packaging/CMakeLists.txt).
#   scripts/package.sh [build-dir]
# Prints the package's path last.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$here/build"}
"$here/scripts/setup.sh" "$build"
inicio=$SECONDS
rm -f "$build"/pacote/quelmar_*.deb
(cd "$build" && cpack -G DEB) >"$build/cpack.log" 2>&1 || {
  cat "$build/cpack.log" >&2
  echo "package.sh: cpack failed" >&2
  exit 1
}
shopt -s nullglob
debs=("$build"/pacote/quelmar_*.deb)
[ ${#debs[@]} -eq 1 ] || { echo "package.sh: expected one package in $build/pacote, found ${#debs[@]}" >&2; exit 1; }
echo "package.sh: packaged in $((SECONDS - inicio)) s ($(du -h "${debs[0]}" | cut -f1))"
echo "${debs[0]}"
