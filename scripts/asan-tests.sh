#!/usr/bin/env bash
# Builds the program and the closing tests (signals, second start, window closing) with
# AddressSanitizer and UndefinedBehaviorSanitizer in a build folder of their own, and
# runs them. Any report of the sanitizers fails the run.
#
#   scripts/asan-tests.sh [build-folder]        (default: build-asan)
#   JOBS=4 scripts/asan-tests.sh                 parallel build jobs (default 4)
#   ASAN_TESTS="app_app_tests app_gui_tests"     test binaries to build and run
#   ASAN_FILTER='Sinais*:Janelas*'               GoogleTest filter for their cases
#
# No compiler cache: its entries would mix with the ordinary build's. The precompiled
# headers stay (some headers rely on them); each is built here with the same sanitizer
# flags as the sources that use it.
set -uo pipefail

raiz=$(cd "$(dirname "$0")/.." && pwd)
pasta=${1:-"$raiz/build-asan"}
case "$pasta" in /*) ;; *) pasta="$raiz/$pasta" ;; esac
jobs=${JOBS:-4}
testes=${ASAN_TESTS:-"app_app_tests app_gui_tests app_db_tests"}
flags="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"

cmake -S "$raiz" -B "$pasta" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER_LAUNCHER= -DCMAKE_CXX_COMPILER_LAUNCHER= \
  -DQUELMAR_NO_PCH=OFF -DQUELMAR_BUILD_BENCH=OFF \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" \
  || exit 1

# shellcheck disable=SC2086
cmake --build "$pasta" -j "$jobs" --target Quelmar $testes || exit 1

# Leaks are not looked for: Qt, fontconfig and the Firebird engine keep memory until the
# process ends. Everything else stops the process with a report.
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=0:halt_on_error=1:exitcode=86:strict_string_checks=0:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:exitcode=87:${UBSAN_OPTIONS:-}"
export QT_QPA_PLATFORM=offscreen
export QUELMAR_SOURCE_DIR="$raiz"
export QUELMAR_BINARY_DIR="$pasta"

relatorios="$pasta/asan-relatorios"
rm -rf "$relatorios"
mkdir -p "$relatorios"
falhas=0
for t in $testes; do
  echo "== $t"
  log="$relatorios/$t.log"
  "$pasta/tests/$t" --gtest_color=no --gtest_filter="${ASAN_FILTER:-*}" >"$log" 2>&1
  rc=$?
  tail -n 5 "$log"
  if grep -qE "ERROR: AddressSanitizer|runtime error:|ERROR: UndefinedBehaviorSanitizer" "$log"; then
    echo "$t: sanitizer report, see $log"
    grep -nE -A30 "ERROR: AddressSanitizer|runtime error:" "$log" | head -n 80
    falhas=1
  elif [ "$rc" -ne 0 ]; then
    echo "$t: exit status $rc, see $log"
    falhas=1
  fi
done
# The program's own stderr (the signal tests forward it) lands in the same logs.
[ "$falhas" -eq 0 ] && echo "asan-tests: no sanitizer report, every test passed"
exit "$falhas"
