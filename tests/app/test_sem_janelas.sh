#!/bin/bash
# The collector service's binary needs no library of windows, and the check tells one that
# does (the desktop program) from it.
# Usage: test_sem_janelas.sh <check-sem-janelas.sh> <quelmar-coletor> <quelmar>
set -uo pipefail
check=$1 coletor=$2 programa=$3
falhas=0
saida=$("$check" "$coletor" 2>&1); st=$?
if [ $st -eq 0 ]; then echo "ok   the collector service needs no Qt Widgets or Qt Gui"
else echo "FAIL the collector service (status $st): $saida"; falhas=1; fi
saida=$("$check" "$programa" 2>&1); st=$?
if [ $st -eq 1 ] && grep -q 'libQt6Widgets' <<<"$saida"; then echo "ok   the desktop program is told: $saida"
else echo "FAIL the desktop program (status $st, expected 1 naming libQt6Widgets): $saida"; falhas=1; fi
saida=$("$check" "$check" 2>&1); st=$?
if [ $st -eq 2 ]; then echo "ok   a file that is no program: status 2"
else echo "FAIL a file that is no program: status $st, expected 2: $saida"; falhas=1; fi
exit $falhas
