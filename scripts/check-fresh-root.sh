#!/usr/bin/env bash
# Proves that the README's two commands work on a fresh Debian machine: builds a root
# from Debian's minimal package set (mmdebstrap, variant minbase), copies this working
# tree into it and runs, as root inside it,
#   1. scripts/run.sh   (installs the packages, builds, starts Quelmar; the program
#                        must come up and stay up until it is stopped here), and
#   2. scripts/test.sh  (the whole test suite).
# Run it after every change to the package list in scripts/setup.sh. It takes a while
# (bootstrap, packages, a cold build and the suite); CI does not run it.
#
#   sudo scripts/check-fresh-root.sh [root-dir] [log-dir]
#
# Needs root, mmdebstrap (installed through apt when missing), unshare and ip. The
# Debian mirror is the one apt uses on this machine (its sources for this release).
# Everything runs in private mount, pid and IPC namespaces: the mounts, the Firebird
# server and any program left running end with the check. The test suite runs in a
# network namespace of its own (loopback only), so its ports never meet the host's.
# The root stays in root-dir afterwards for a look; the next run starts it anew.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
root=${1:-/var/tmp/quelmar-fresh-root}
logs=${2:-"$root.logs"}
# The same share of the machine a developer's build takes: nproc inside follows it.
cpus=${QUELMAR_CHECK_CPUS:-0-3}

[ "$(id -u)" -eq 0 ] || { echo "run as root" >&2; exit 2; }
command -v unshare >/dev/null && command -v ip >/dev/null || { echo "needs unshare and ip" >&2; exit 2; }
if ! command -v mmdebstrap >/dev/null; then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends mmdebstrap
fi

mkdir -p "$logs"
logs=$(cd "$logs" && pwd)
summary="$logs/summary.txt"
: >"$summary"
note() { echo "$(date -u '+%F %T') $*" | tee -a "$summary"; }

# --- The host's Debian sources for its release --------------------------------------
. /etc/os-release
suite=${VERSION_CODENAME:?no release name in /etc/os-release}
sources="$logs/debian.sources" oneline="$logs/debian.list"
: >"$sources"; : >"$oneline"
# deb822 stanzas whose suites are this release (plus its updates and security).
for f in /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] || continue
  awk -v s="$suite" '
    function flush() {
      if (stanza != "" && keep && types) print stanza "\n"
      stanza = ""; keep = 0; types = 0
    }
    /^[[:space:]]*$/ { flush(); next }
    {
      stanza = stanza (stanza == "" ? "" : "\n") $0
      if (tolower($1) == "suites:")
        for (i = 2; i <= NF; i++)
          if ($i == s || $i == s "-updates" || $i == s "-security") keep = 1
      if (tolower($1) == "types:")
        for (i = 2; i <= NF; i++) if ($i == "deb") types = 1
      if (tolower($1) == "enabled:" && tolower($2) == "no") types = 0
    }
    END { flush() }' "$f" >>"$sources"
done
# One-line entries, same rule.
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [ -f "$f" ] || continue
  awk -v s="$suite" '{
    line = $0; sub(/\[[^]]*\]/, "", line); n = split(line, a)
    if (n >= 3 && a[1] == "deb" && (a[3] == s || a[3] == s "-updates" || a[3] == s "-security")) print
  }' "$f" >>"$oneline"
done
mirrors=()
for f in "$sources" "$oneline"; do grep -q '[^[:space:]]' "$f" && mirrors+=("$f"); done
[ ${#mirrors[@]} -gt 0 ] || { echo "no Debian $suite source found in /etc/apt" >&2; exit 2; }
note "sources for $suite from the host's apt:"
grep -hE '^(URIs|Suites|deb)' "${mirrors[@]}" | sed 's/^/    /' | tee -a "$summary"

# --- The root -----------------------------------------------------------------------
if [ -e "$root" ]; then
  if grep -q " $(realpath "$root")[/ ]" /proc/self/mountinfo; then
    echo "something is mounted under $root: unmount it first" >&2; exit 2
  fi
  rm -rf --one-file-system "$root"
fi
start=$(date +%s)
note "bootstrap (minbase) into $root"
mmdebstrap --variant=minbase --mode=root --logfile="$logs/bootstrap.log" \
  "$suite" "$root" "${mirrors[@]}"
note "bootstrap done: $(chroot "$root" dpkg-query -W -f='.\n' | wc -l) packages"
# What the Debian installer writes on every machine and a bootstrap leaves out: without
# it "localhost" does not resolve (the Firebird server and its test use that name).
[ -e "$root/etc/hosts" ] || cat >"$root/etc/hosts" <<'EOF'
127.0.0.1	localhost
::1		localhost ip6-localhost ip6-loopback
ff02::1		ip6-allnodes
ff02::2		ip6-allrouters
EOF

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
  # The README's first command; it installs, builds, and then becomes the program.
  export QT_QPA_PLATFORM=offscreen
  scripts/run.sh >/check/run.log 2>&1 </dev/null &
  pid=$!
  while kill -0 "$pid" 2>/dev/null && [ "$(cat /proc/$pid/comm 2>/dev/null)" != Quelmar ]; do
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
  echo "Quelmar was up (offscreen) for 20 s and was stopped"
  # The same start on a real X server, with the xcb platform a desktop uses (in a
  # network namespace of its own, so the display never meets one of the host's).
  QT_QPA_PLATFORM=xcb unshare --net xvfb-run -a -s '-screen 0 1280x1024x24' \
    timeout 20 build/src/Quelmar >/check/run-xcb.log 2>&1 </dev/null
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
esac
EOF
chmod +x "$root/check/inside.sh"

# Runs one step in private namespaces; "net" adds a network namespace with loopback only.
inside() {
  local step=$1 net=()
  [ "${2:-}" = net ] && net=(--net)
  taskset -c "$cpus" unshare --mount --pid --fork --ipc --uts "${net[@]}" --propagation private -- \
    /bin/bash -c '
      set -e
      r=$1; step=$2
      [ "$3" = net ] && ip link set lo up
      mount -t proc proc "$r/proc"
      mount -t sysfs sys "$r/sys"
      mount --bind /dev "$r/dev"
      mount -t devpts -o newinstance,ptmxmode=0666,mode=620 devpts "$r/dev/pts"
      mount --bind "$r/dev/pts/ptmx" "$r/dev/ptmx"
      mount -t tmpfs -o mode=1777 shm "$r/dev/shm"
      mount -t tmpfs -o mode=1777 tmp "$r/tmp"
      cp /etc/resolv.conf "$r/etc/resolv.conf" 2>/dev/null || true
      exec chroot "$r" /usr/bin/env -i HOME=/root USER=root LOGNAME=root TERM=dumb \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        /check/inside.sh "$step"
    ' inside "$root" "$step" "${2:-}"
}

status=0
t=$(date +%s)
note "scripts/run.sh: start"
if inside run >>"$summary" 2>&1; then note "scripts/run.sh: PASS ($(( $(date +%s) - t )) s)"
else status=1; note "scripts/run.sh: FAIL ($(( $(date +%s) - t )) s)"; fi
cp "$root/check/run.log" "$root/check/run-xcb.log" "$logs/" 2>/dev/null || true

t=$(date +%s)
note "scripts/test.sh (loopback-only network): start"
if inside test net >>"$summary" 2>&1; then note "scripts/test.sh: PASS ($(( $(date +%s) - t )) s)"
else status=1; note "scripts/test.sh: FAIL ($(( $(date +%s) - t )) s)"; fi
cp "$root/check/test.log" "$logs/" 2>/dev/null || true

note "total $(( $(date +%s) - start )) s; $( [ $status -eq 0 ] && echo PASS || echo FAIL )"
note "logs in $logs"
exit $status
