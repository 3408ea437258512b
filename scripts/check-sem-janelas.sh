#!/bin/bash
# A program that runs with nobody logged in and no display needs no library of windows.
# Usage: check-sem-janelas.sh ELF-FILE...
# Prints the Qt Widgets and Qt Gui libraries each file needs (its NEEDED entries); the exit
# status is 1 when a file needs one, 2 when a file has no NEEDED entry to read.
set -euo pipefail
st=0
for f in "$@"; do
  precisa=$(readelf -d "$f" 2>/dev/null | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' || true)
  if [ -z "$precisa" ]; then
    echo "$f: no NEEDED entry (not a dynamically linked ELF file)" >&2
    st=2
    continue
  fi
  janelas=$(grep -E '^libQt[0-9]*(Widgets|Gui)\.so' <<<"$precisa" || true)
  if [ -n "$janelas" ]; then
    echo "$f needs $(tr '\n' ' ' <<<"$janelas")"
    [ $st -eq 2 ] || st=1
  fi
done
exit $st
