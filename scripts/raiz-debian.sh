# Shared by the fresh-root checks (scripts/check-fresh-root.sh, the developers' commands;
# scripts/check-package-fresh-root.sh, the package): a Debian root made from the minimal
# package set with the host's mirror, and steps run inside it in private namespaces.
# Sourced, not run. Needs root, mmdebstrap (installed through apt when missing), unshare
# and ip. The caller sets:
#   root  the folder of the root (made anew)
#   logs  the folder of the logs (made; its summary.txt gathers the notes)
#   cpus  the processors the steps run on (taskset's list)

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

# raiz_cria: the root from Debian's minimal package set (mmdebstrap, variant minbase) of the
# host's release, from the mirror apt uses on this machine (its sources for the release).
raiz_cria() {
  . /etc/os-release
  local suite=${VERSION_CODENAME:?no release name in /etc/os-release}
  local sources="$logs/debian.sources" oneline="$logs/debian.list" f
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
  local mirrors=()
  for f in "$sources" "$oneline"; do grep -q '[^[:space:]]' "$f" && mirrors+=("$f"); done
  [ ${#mirrors[@]} -gt 0 ] || { echo "no Debian $suite source found in /etc/apt" >&2; exit 2; }
  note "sources for $suite from the host's apt:"
  grep -hE '^(URIs|Suites|deb)' "${mirrors[@]}" | sed 's/^/    /' | tee -a "$summary"

  if [ -e "$root" ]; then
    if grep -q " $(realpath "$root")[/ ]" /proc/self/mountinfo; then
      echo "something is mounted under $root: unmount it first" >&2; exit 2
    fi
    rm -rf --one-file-system "$root"
  fi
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
}

# raiz_executa SCRIPT STEP [net]: runs /SCRIPT STEP as root inside the root, in private
# mount, pid, IPC and UTS namespaces (the mounts and every program left running end with
# the step); "net" adds a network namespace with loopback only, so the step's ports and
# displays never meet the host's.
raiz_executa() {
  local script=$1 step=$2 net=()
  [ "${3:-}" = net ] && net=(--net)
  taskset -c "$cpus" unshare --mount --pid --fork --ipc --uts "${net[@]}" --propagation private -- \
    /bin/bash -c '
      set -e
      r=$1; script=$2; step=$3
      [ "$4" = net ] && ip link set lo up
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
        "$script" "$step"
    ' inside "$root" "$script" "$step" "${3:-}"
}
