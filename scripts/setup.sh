#!/usr/bin/env bash
# Installs what Quelmar needs to build, run, test and package on Debian 12 (waiting while
# another program holds the package manager's lock), then configures and builds it. Used
# by the README's two commands, scripts/package.sh and CI.
#   scripts/setup.sh [--configure] [build-dir]
# --configure stops after the configure: CI checks the layers on the configured build
# (scripts/check-camadas.py) before it builds.
# With CI set (as .ci/run does) the benchmarks are left out of the build and a warning in
# our own code (the program, its tests, the benchmarks) fails it; a developer's build has
# the benchmarks and only shows the warnings (QUELMAR_BUILD_BENCH and QUELMAR_WERROR, ON or
# OFF, choose either way).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
so_configura=
if [ "${1:-}" = --configure ]; then so_configura=1; shift; fi
build=${1:-"$here/build"}

pkgs=(
  build-essential cmake ninja-build pkg-config ccache
  qt6-base-dev qt6-base-dev-tools libqt6sql6-ibase libqt6sql6-sqlite
  qt6-serialport-dev qt6-charts-dev libqt6opengl6-dev libxkbcommon-dev qt6-svg-dev libgl-dev
  qt6-translations-l10n
  firebird3.0-server-core firebird3.0-server firebird3.0-utils firebird-dev
  libgcab-dev gcab zlib1g-dev libhidapi-dev libmodbus-dev mdbtools-dev mdbtools
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth trayer socat fonts-liberation poppler-utils sqlite3 libsqlite3-dev libxtst6 libx11-dev
  python3 libsystemd-dev
  dpkg-dev file lintian desktop-file-utils appstream
  gpg gpg-agent gpgv openssl
)
inicio=$SECONDS
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# A fresh desktop often runs its own updates at first boot: while another program holds
# the package manager's lock, wait for it (up to 30 minutes) instead of failing at once.
# apt_espera COMMAND...: runs it again while it fails on the lock. The commands run apt
# with LC_ALL=C, so its messages are read in English whatever the user's language.
apt_espera() {
  local inicio=$SECONDS saida status avisado=
  while :; do
    status=0
    saida=$("$@" 2>&1) || status=$?
    if [ "$status" -eq 0 ]; then
      [ -n "$saida" ] && printf '%s\n' "$saida"
      return 0
    fi
    if grep -qE 'Could not get lock|Unable to acquire the dpkg frontend lock|Unable to lock (the )?(administration )?directory' <<<"$saida" \
       && [ $((SECONDS - inicio)) -lt 1800 ]; then
      if [ -z "$avisado" ]; then
        echo "setup.sh: another program is installing or updating packages; waiting for it to finish..."
        avisado=1
      fi
      sleep 10
      continue
    fi
    printf '%s\n' "$saida" >&2
    return "$status"
  done
}
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  # Ask for the password once, before the output is gathered.
  [ ${#sudo_cmd[@]} -gt 0 ] && sudo -v
  apt_espera "${sudo_cmd[@]}" env LC_ALL=C apt-get -o DPkg::Lock::Timeout=1800 update -qq
  apt_espera "${sudo_cmd[@]}" env LC_ALL=C DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=1800 \
    install -y -qq --no-install-recommends "${missing[@]}"
fi

echo "setup.sh: packages checked in $((SECONDS - inicio)) s"
inicio=$SECONDS
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
opcoes=()
bench=${QUELMAR_BUILD_BENCH:-}
if [ -z "$bench" ] && [ -n "${CI:-}" ] && [ "${CI:-}" != false ]; then bench=OFF; fi
if [ -n "$bench" ]; then opcoes+=(-DQUELMAR_BUILD_BENCH="$bench"); fi
# CI fails on a warning in our own code; a developer's build only shows it
# (QUELMAR_WERROR=ON|OFF chooses either way).
werror=${QUELMAR_WERROR:-}
if [ -z "$werror" ]; then
  werror=OFF
  if [ -n "${CI:-}" ] && [ "${CI:-}" != false ]; then werror=ON; fi
fi
opcoes+=(-DQUELMAR_WERROR="$werror")
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" "${opcoes[@]}"
if [ -n "$so_configura" ]; then
  echo "setup.sh: configured in $((SECONDS - inicio)) s"
  exit 0
fi
cmake --build "$build" -j"$(nproc)"
echo "setup.sh: configured and built in $((SECONDS - inicio)) s"
