#!/usr/bin/env bash
# The serial line's timed tests run again and again beside busy loops, as a loaded machine
# runs them: a run fails when any of its cases fails. Prints each failed run's failed
# cases and, at the end, how many runs failed.
#
#   scripts/serial-sob-carga.sh [runs] [busy loops] [gtest filter]
#
# Defaults: 200 runs, 6 busy loops, the link's and the collection's scheduled cases
# (tests/devicelink/LinhaAgendadaTest.cpp). The loops end with the script.
set -u
cd "$(dirname "$0")/.."
execucoes=${1:-200}
lacos=${2:-6}
filtro=${3:-'*LinkAgendado*:LinhaRuidosa.*:LinhaAtrasada.*:*ColetaAgendada*'}
binario=${BUILD:-build}/tests/devicelink_atraso
[ -x "$binario" ] || { echo "no $binario: build the target devicelink_atraso first" >&2; exit 2; }

pids=()
parar() { [ ${#pids[@]} -gt 0 ] && kill "${pids[@]}" 2>/dev/null; }
trap parar EXIT
trap 'exit 130' INT TERM
for ((i = 0; i < lacos; i++)); do
    sh -c 'while :; do :; done' &
    pids+=($!)
done

registros=$(mktemp -d)
falhas=0
for ((n = 1; n <= execucoes; n++)); do
    if ! QT_QPA_PLATFORM=offscreen timeout 1800 "$binario" --gtest_filter="$filtro" >"$registros/$n.log" 2>&1; then
        falhas=$((falhas + 1))
        echo "run $n failed ($registros/$n.log):"
        grep '^\[  FAILED  \]' "$registros/$n.log" | sort -u
    fi
done
echo "runs: $execucoes, failed: $falhas (logs in $registros)"
[ "$falhas" -eq 0 ]
