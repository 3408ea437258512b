#!/usr/bin/env bash
# Proves that the README's two commands work on a fresh Debian machine: builds a root
# from Debian's minimal package set (mmdebstrap, variant minbase), copies this working
# tree into it and runs, as root inside it,
#   1. scripts/run.sh   (installs the packages, builds, starts Quelmar; the program
#                        must come up and stay up until it is stopped here), started
#                        while another program holds the package manager's lock for a
#                        minute, as a fresh desktop's own updates do: it must wait;
#   2. scripts/test.sh  (the whole test suite); and
#   3. scripts/package.sh and scripts/check-package.sh (the Debian package, built from the
#      tree the steps before built, and its checks), then cmake --install build --prefix
#      into a scratch folder; the package is left in log-dir for
#      scripts/check-package-fresh-root.sh.
# Run it after every change to the package list in scripts/setup.sh. It takes a while
# (bootstrap, packages, a cold build and the suite); CI does not run it.
#
#   sudo scripts/check-fresh-root.sh [root-dir] [log-dir]
#
# Needs root, mmdebstrap (installed through apt when missing), unshare and ip. The
# Debian mirror is the one apt uses on this machine (its sources for this release).
# Everything runs in private mount, pid and IPC namespaces: the mounts, the Firebird
# server and any program left running end with the check. The test suite and the package
# checks run in a network namespace of their own (loopback only), so their ports never
# meet the host's.
# The root stays in root-dir afterwards for a look; the next run starts it anew.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
root=${1:-/var/tmp/quelmar-fresh-root}
logs=${2:-"$root.logs"}
# The same share of the machine a developer's build takes: nproc inside follows it.
cpus=${QUELMAR_CHECK_CPUS:-0-3}

. "$here/scripts/raiz-debian.sh"

start=$(date +%s)
raiz_cria

# The working tree as git sees it (tracked and new files, nothing ignored: no build).
mkdir -p "$root/src/quelmar" "$root/check"
git -C "$here" ls-files -z --cached --others --exclude-standard |
  (cd "$here" && tar --null -T - -cf - 2>/dev/null) | tar -xf - -C "$root/src/quelmar"
note "copied $(git -C "$here" rev-parse --short HEAD) (with uncommitted changes) to /src/quelmar"

# The steps run inside the root.
cat >"$root/check/inside.sh" <<'EOF'
#!/bin/bash
set -uo pipefail
cd /src/quelmar
case "$1" in
run)
  # A fresh desktop's first updates, as setup.sh meets them: the package manager's locks
  # held for a minute by another program (the locks apt and dpkg take, through perl, which
  # every Debian system has).
  perl -e '
    use Fcntl;
    $| = 1;
    my @abertos;
    for my $f ("/var/lib/dpkg/lock-frontend", "/var/lib/dpkg/lock", "/var/lib/apt/lists/lock") {
      open(my $h, "+>>", $f) or die "$f: $!";
      my $trava = pack("s s x4 q q i x4", F_WRLCK, 0, 0, 0, 0);
      fcntl($h, F_SETLK, $trava) or die "$f: $!";
      push @abertos, $h;
    }
    print "locks held\n";
    sleep 60;' >/check/locks.log 2>&1 &
  for _ in $(seq 1 20); do grep -q "locks held" /check/locks.log && break; sleep 0.5; done
  grep -q "locks held" /check/locks.log || { echo "the package manager's locks could not be taken: $(cat /check/locks.log)"; exit 1; }
  # The README's first command; it installs, builds, and then becomes the program.
  export QT_QPA_PLATFORM=offscreen
  inicio=$SECONDS
  scripts/run.sh >/check/run.log 2>&1 </dev/null &
  pid=$!
  while kill -0 "$pid" 2>/dev/null && [ "$(cat /proc/$pid/comm 2>/dev/null)" != quelmar ]; do
    sleep 5
  done
  if ! kill -0 "$pid" 2>/dev/null; then
    wait "$pid"; echo "scripts/run.sh ended (status $?) before the program stayed up"; exit 1
  fi
  # On the first start the program waits in the database settings dialog.
  sleep 20
  if ! kill -0 "$pid" 2>/dev/null; then
    wait "$pid"; echo "Quelmar ended by itself (status $?) instead of waiting for the user"; exit 1
  fi
  kill "$pid"; wait "$pid" 2>/dev/null
  echo "Quelmar was up (offscreen) for 20 s and was stopped; scripts/run.sh took $((SECONDS - inicio - 20)) s to start it"
  # Started while the locks were held, it got through: it waited.
  grep -E 'another program is installing|Waiting for cache lock' /check/run.log | head -n 2
  # The same start on a real X server, with the xcb platform a desktop uses (in a
  # network namespace of its own, so the display never meets one of the host's).
  QT_QPA_PLATFORM=xcb unshare --net xvfb-run -a -s '-screen 0 1280x1024x24' \
    timeout 20 build/src/quelmar >/check/run-xcb.log 2>&1 </dev/null
  rc=$?
  [ "$rc" -eq 124 ] || { echo "Quelmar on Xvfb ended with status $rc"; exit 1; }
  echo "Quelmar was up on Xvfb (xcb) for 20 s and was stopped"
  if grep -E 'Could not load the Qt platform plugin|driver not loaded|cannot open shared object' \
       /check/run.log /check/run-xcb.log; then
    echo "missing pieces reported at start"; exit 1
  fi
  ;;
test)
  scripts/test.sh >/check/test.log 2>&1 </dev/null
  rc=$?
  tail -n 5 /check/test.log
  exit "$rc"
  ;;
package)
  inicio=$SECONDS
  scripts/package.sh >/check/package.log 2>&1 </dev/null || { tail -n 20 /check/package.log; exit 1; }
  tail -n 2 /check/package.log
  echo "scripts/package.sh took $((SECONDS - inicio)) s"
  inicio=$SECONDS
  scripts/check-package.sh >/check/check-package.log 2>&1 </dev/null
  rc=$?
  grep -E '^(FAIL|    lintian)|check-package.sh:' /check/check-package.log
  echo "scripts/check-package.sh took $((SECONDS - inicio)) s"
  # The README's last command: the same layout in any folder.
  cmake --install build --prefix /tmp/instalado >/check/install.log 2>&1 || { tail -n 20 /check/install.log; exit 1; }
  for f in bin/quelmar bin/quelmar-simulador "lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/quelmar/libFennick.so"; do
    [ -f "/tmp/instalado/$f" ] || { echo "cmake --install build --prefix /tmp/instalado: no $f"; exit 1; }
  done
  ajuda=$(/tmp/instalado/bin/quelmar-simulador --help 2>&1); grep -q -- "--tcp" <<<"$ajuda" || { echo "the simulator installed in /tmp/instalado does not start"; exit 1; }
  echo "cmake --install build --prefix /tmp/instalado: $(find /tmp/instalado -type f | wc -l) files"
  exit "$rc"
  ;;
esac
EOF
chmod +x "$root/check/inside.sh"

status=0
t=$(date +%s)
note "scripts/run.sh: start"
if raiz_executa /check/inside.sh run >>"$summary" 2>&1; then note "scripts/run.sh: PASS ($(( $(date +%s) - t )) s)"
else status=1; note "scripts/run.sh: FAIL ($(( $(date +%s) - t )) s)"; fi
cp "$root/check/run.log" "$root/check/run-xcb.log" "$root/check/locks.log" "$logs/" 2>/dev/null || true
# The later steps need what scripts/run.sh installed and built.
if [ $status -ne 0 ]; then
  note "total $(( $(date +%s) - start )) s; FAIL"
  note "logs in $logs"
  exit 1
fi

t=$(date +%s)
note "scripts/test.sh (loopback-only network): start"
if raiz_executa /check/inside.sh test net >>"$summary" 2>&1; then note "scripts/test.sh: PASS ($(( $(date +%s) - t )) s)"
else status=1; note "scripts/test.sh: FAIL ($(( $(date +%s) - t )) s)"; fi
cp "$root/check/test.log" "$logs/" 2>/dev/null || true

t=$(date +%s)
note "scripts/package.sh and scripts/check-package.sh (loopback-only network): start"
if raiz_executa /check/inside.sh package net >>"$summary" 2>&1; then note "package: PASS ($(( $(date +%s) - t )) s)"
else status=1; note "package: FAIL ($(( $(date +%s) - t )) s)"; fi
cp "$root/check/package.log" "$root/check/check-package.log" "$root/check/install.log" "$logs/" 2>/dev/null || true
cp "$root"/src/quelmar/build/pacote/quelmar_*.deb "$logs/" 2>/dev/null && note "package kept: $(ls "$logs"/quelmar_*.deb)"

note "total $(( $(date +%s) - start )) s; $( [ $status -eq 0 ] && echo PASS || echo FAIL )"
note "logs in $logs"
exit $status
