#!/usr/bin/env bash
# Checks a built Debian package of Quelmar without installing it (CI runs it after
# scripts/package.sh; it needs no root and compiles nothing):
#  1. control fields: the name, the project's version, this machine's architecture;
#     dependencies computed from the binaries plus the run-time ones, no development
#     package, compiler or cmake among them, the Firebird server only suggested;
#  2. files: exactly the installed layout (program, the simulator and its manual page
#     exactly when the build has the simulator (a build with the tests), the four private
#     libraries in the multiarch folder, desktop entry, icons, AppStream metadata, manual
#     pages, copyright, change log); every run path of an ELF file relative to the file
#     ($ORIGIN); no path of the source or build tree in any file; no maintainer script
#     that calls ldconfig; the collector service's unit accepted by systemd-analyze
#     verify, shipped disabled, with its user (sysusers.d, group dialout) and hardening
#     (systemd-analyze security at most 2.5), its maintainer scripts (read by dash; the
#     unit enabled or restarted on an upgrade only as it was, stopped on remove, its links
#     removed on purge), its program needing no Qt Widgets or Qt Gui library
#     (scripts/check-sem-janelas.sh);
#  3. desktop-file-validate, appstreamcli validate and lintian: no error and no warning
#     of an ldconfig call (lintian's other warnings are listed);
#  4. the layout unpacked into a scratch folder starts to its main window offscreen, in a
#     fresh home, on an embedded database created empty as the program creates one: its
#     structure is built at the start, the program is stopped with SIGTERM and ends with
#     status 0, its settings then hold the main window's layout and the end time, and its
#     error log is empty.
#   scripts/check-package.sh [package.deb] [build-dir]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${2:-"$here/build"}
deb=${1:-}
if [ -z "$deb" ]; then
  shopt -s nullglob
  debs=("$build"/pacote/quelmar_*.deb)
  [ ${#debs[@]} -eq 1 ] || { echo "check-package.sh: no single package in $build/pacote (scripts/package.sh makes it)" >&2; exit 2; }
  deb=${debs[0]}
fi
deb=$(realpath "$deb")
inicio=$SECONDS
falhas=0
falha() { echo "FAIL: $*"; falhas=$((falhas + 1)); }
ok() { echo "ok: $*"; }

rascunho=$(mktemp -d "${TMPDIR:-/tmp}/quelmar-pacote.XXXXXX")
programa_pid=
limpa() {
  [ -n "$programa_pid" ] && kill -KILL "$programa_pid" 2>/dev/null
  rm -rf "$rascunho"
}
trap limpa EXIT

# --- 1. Control fields -------------------------------------------------------------------
campo() { dpkg-deb --field "$deb" "$1"; }
versao=$(sed -n 's/^project(Quelmar VERSION \([0-9.]*\).*/\1/p' "$here/CMakeLists.txt")
[ "$(campo Package)" = quelmar ] && ok "package quelmar" || falha "package name $(campo Package)"
[ "$(campo Version)" = "$versao" ] && ok "version $versao" || falha "version $(campo Version), the project's is $versao"
[ "$(campo Architecture)" = "$(dpkg --print-architecture)" ] && ok "architecture $(campo Architecture)" \
  || falha "architecture $(campo Architecture)"
[ "$(basename "$deb")" = "quelmar_${versao}_$(dpkg --print-architecture).deb" ] && ok "file name $(basename "$deb")" \
  || falha "file name $(basename "$deb")"
depende=$(campo Depends)
echo "Depends: $depende"
echo "Recommends: $(campo Recommends)"
echo "Suggests: $(campo Suggests)"
# One name a line, without versions or alternatives' bars.
nomes=$(tr ',|' '\n\n' <<<"$depende" | sed 's/(.*//; s/[[:space:]]//g' | grep -v '^$' | sort -u)
proibidos=$(grep -E -- '-dev$|^(cmake|gcc|g\+\+|cpp|clang|build-essential|make|ninja-build|libc6-dev)(-[0-9.]+)?$' <<<"$nomes" || true)
[ -z "$proibidos" ] && ok "no development package, compiler or cmake among the dependencies" \
  || falha "build-time packages among the dependencies: $(tr '\n' ' ' <<<"$proibidos")"
for p in libqt6sql6-ibase libqt6sql6-sqlite firebird3.0-server-core firebird3.0-utils qt6-qpa-plugins fonts-liberation \
         libqt6widgets6 libfbclient2 libsystemd0; do
  grep -qx "$p" <<<"$nomes" && ok "depends on $p" || falha "no dependency on $p"
done
grep -qx firebird3.0-server <<<"$nomes" && falha "the Firebird server is a dependency (it is only suggested)" \
  || ok "the Firebird server is not a dependency"
grep -q firebird3.0-server <<<"$(campo Suggests)" && ok "the Firebird server is suggested" \
  || falha "the Firebird server is not suggested"
# The update check speaks https: the certificate authorities are recommended.
grep -qw ca-certificates <<<"$(campo Recommends)" && ok "ca-certificates is recommended" \
  || falha "ca-certificates is not recommended"

# --- 2. Files ----------------------------------------------------------------------------
id=com.kestrom.Quelmar
# The private libraries in Debian's multiarch folder (/usr/lib/x86_64-linux-gnu/quelmar).
privadas=usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/quelmar
esperados=(
  ./usr/bin/quelmar ./usr/sbin/quelmar-coletor
  ./usr/lib/systemd/system/quelmar-coletor.service ./usr/lib/sysusers.d/quelmar-coletor.conf
  ./usr/share/doc/quelmar/coletor.conf ./usr/share/man/man8/quelmar-coletor.8.gz
  ./$privadas/libFennick.so ./$privadas/libTarrow.so ./$privadas/libPolvin.so
  ./$privadas/libcrUFLDorvin.so
  ./usr/share/applications/$id.desktop ./usr/share/metainfo/$id.metainfo.xml
  ./usr/share/icons/hicolor/scalable/apps/$id.svg
  ./usr/share/man/man1/quelmar.1.gz
  ./usr/share/doc/quelmar/copyright ./usr/share/doc/quelmar/changelog.gz
)
# The simulator is built with the tests: the package holds it, and its manual page, exactly
# when the build installs it.
instalacao=$build/packaging/cmake_install.cmake
[ -f "$instalacao" ] || { echo "check-package.sh: $instalacao missing: $build is not the package's configured build" >&2; exit 2; }
if grep -q 'quelmar-simulador' "$instalacao"; then
  esperados+=(./usr/bin/quelmar-simulador ./usr/share/man/man1/quelmar-simulador.1.gz)
  echo "note: the build has the simulator: the package holds it"
else
  echo "note: the build has no simulator (tests off): the package holds neither it nor its manual page"
fi
for t in 16 22 24 32 48 64 128 256; do esperados+=("./usr/share/icons/hicolor/${t}x${t}/apps/$id.png"); done
# A package built with the organisation's update key carries it as the update check's
# keyring (docs/atualizacao.md).
chaveiro=./usr/share/keyrings/quelmar-archive-keyring.gpg
if dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -xF "$chaveiro" >/dev/null; then esperados+=("$chaveiro"); fi
dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sort >"$rascunho/arquivos"
printf '%s\n' "${esperados[@]}" | sort >"$rascunho/esperados"
if cmp -s "$rascunho/arquivos" "$rascunho/esperados"; then
  ok "the package holds exactly the installed layout (${#esperados[@]} files)"
else
  falha "the package's files differ from the installed layout (< in the package, > expected):"
  diff "$rascunho/arquivos" "$rascunho/esperados" | grep '^[<>]' || true
fi
raiz=$rascunho/raiz
dpkg-deb -x "$deb" "$raiz"
if [ -f "$raiz/$chaveiro" ]; then
  # Every OpenPGP packet of it: public keys, and no secret key anywhere.
  if causa=$("$here/scripts/check-chaveiro.sh" "$raiz/$chaveiro" 2>&1); then
    ok "the update keyring holds public keys only"
  else
    falha "the update keyring $chaveiro: ${causa#"$raiz/$chaveiro: "}"
  fi
else
  echo "note: no update keyring: this package's update check downloads nothing (docs/atualizacao.md)"
fi
for f in $(cd "$raiz" && find . -type f | sort); do
  file -b "$raiz/$f" | grep -q '^ELF' || continue
  caminhos=$(readelf -d "$raiz/$f" | sed -n 's/.*(\(RPATH\|RUNPATH\)).*\[\(.*\)\]/\2/p')
  for c in $(tr ':' ' ' <<<"$caminhos"); do
    case $c in
      '$ORIGIN'|'$ORIGIN/'*) ;;
      *) falha "$f: run path $c is not relative to the file" ;;
    esac
  done
  if [ "$f" = ./usr/bin/quelmar ]; then
    [ "$caminhos" = "\$ORIGIN/../${privadas#usr/}" ] && ok "$f: run path $caminhos" || falha "$f: run path '$caminhos'"
  fi
done
for arvore in "$here" "$(realpath "$build")"; do
  achados=$(grep -rlaF -- "$arvore" "$raiz" || true)
  [ -z "$achados" ] && ok "no installed file names $arvore" || falha "files naming $arvore: $achados"
done
falta=$(LD_LIBRARY_PATH= ldd "$raiz/usr/bin/quelmar" | grep 'not found' || true)
[ -z "$falta" ] && ok "every library of the program is found" || falha "libraries not found: $falta"
LD_LIBRARY_PATH= ldd "$raiz/usr/bin/quelmar" | grep -q "libFennick.so => $raiz/usr/bin/../${privadas#usr/}/libFennick.so" \
  && ok "the program takes its libraries from its private folder" || falha "the program does not take its libraries from $raiz/$privadas"
# Libraries outside /lib and /usr/lib themselves need no ldconfig: no maintainer script
# calls it (CPack writes a postinst and a postrm that do for a library under /usr/lib).
mkdir "$rascunho/controle"
dpkg-deb -e "$deb" "$rascunho/controle"
chamam=$(cd "$rascunho/controle" && grep -l ldconfig preinst postinst prerm postrm 2>/dev/null || true)
[ -z "$chamam" ] && ok "no maintainer script calls ldconfig ($(cd "$rascunho/controle" && ls | tr '\n' ' '))" \
  || falha "maintainer scripts call ldconfig: $chamam"

# The collector service: a unit systemd accepts (its program where the package puts it,
# no warning), shipped disabled (no enablement link, no maintainer script that enables or
# starts it), its system user in the group of the serial ports, and its hardening.
unidade=$raiz/usr/lib/systemd/system/quelmar-coletor.service
if [ -f "$unidade" ]; then
  grep -qx 'ExecStart=/usr/sbin/quelmar-coletor' "$unidade" && ok "the unit runs /usr/sbin/quelmar-coletor" \
    || falha "the unit's ExecStart: $(grep '^ExecStart=' "$unidade")"
  mkdir "$rascunho/unidade"
  sed "s#^ExecStart=/usr/sbin/#ExecStart=$raiz/usr/sbin/#" "$unidade" >"$rascunho/unidade/quelmar-coletor.service"
  if command -v systemd-analyze >/dev/null; then
    verifica=$(systemd-analyze verify --man=no "$rascunho/unidade/quelmar-coletor.service" 2>&1) && st=0 || st=$?
    [ "$st" -eq 0 ] && [ -z "$verifica" ] && ok "systemd-analyze verify: the unit is accepted" \
      || falha "systemd-analyze verify (status $st): $verifica"
  else
    falha "no systemd-analyze to verify the unit"
  fi
  for chave in Type=notify WatchdogSec= NoNewPrivileges=yes ProtectSystem=strict ProtectHome=yes PrivateTmp=yes \
               StateDirectory=quelmar-coletor User=quelmar-coletor SupplementaryGroups=dialout \
               'RestartPreventExitStatus=77 78 ' LoadCredential=senha: CapabilityBoundingSet= \
               SystemCallFilter=@system-service RestrictAddressFamilies= ProtectProc=invisible; do
    grep -q "^$chave" "$unidade" && ok "the unit has $chave" || falha "the unit lacks $chave"
  done
  grep -qE 'ISC_PASSWORD|Password|Senha=' "$unidade" && falha "the unit names a password" || ok "no password in the unit"
  # A missing password file is no restart loop (systemd's 243/CREDENTIALS) and is named.
  grep -qE '^RestartPreventExitStatus=.* 243( |$)' "$unidade" && ok "243/CREDENTIALS is not restarted" \
    || falha "the unit restarts on 243/CREDENTIALS"
  grep -q '^ExecCondition=.*/etc/quelmar/coletor.senha' "$unidade" && ok "a missing password file is named in the journal" \
    || falha "no check naming /etc/quelmar/coletor.senha"
  # The sandbox as systemd weighs it (0 to 10, lower is tighter): at most 2.5.
  if exposicao=$(systemd-analyze security --offline=yes --threshold=25 "$rascunho/unidade/quelmar-coletor.service" 2>&1); then
    ok "systemd-analyze security: $(grep -o 'Overall exposure level.*' <<<"$exposicao")"
  else
    falha "systemd-analyze security above 2.5: $(grep -o 'Overall exposure level.*' <<<"$exposicao")"
  fi
fi
grep -qx 'm quelmar-coletor dialout' "$raiz/usr/lib/sysusers.d/quelmar-coletor.conf" 2>/dev/null \
  && ok "the service's user is made in group dialout" || falha "sysusers.d: no quelmar-coletor in dialout"
# (grep reads the whole listing: an early exit would fail tar, and the pipeline with it)
dpkg-deb --fsys-tarfile "$deb" | tar -t | grep '^\./etc/systemd/' >/dev/null && falha "the package enables a unit" \
  || ok "the collector service is installed disabled"
# The maintainer scripts (what dh_installsystemd writes for a unit shipped disabled; they
# run under Debian's sh): the unit enabled again on an upgrade only if it was
# (was-enabled), restarted only if it runs (try-restart), stopped on remove, its links
# removed on purge; never enabled or started on a first install.
for s in postinst prerm postrm; do
  [ -f "$rascunho/controle/$s" ] && dash -n "$rascunho/controle/$s" && ok "$s: present, read by dash" \
    || falha "$s: missing or not read by dash"
done
grep -nE 'systemctl [^|;]*(enable|start|restart)|deb-systemd-invoke (start|restart)' "$rascunho"/controle/* 2>/dev/null \
  && falha "a maintainer script enables, starts or restarts the service (above)" \
  || ok "no maintainer script enables, starts or restarts the service unconditionally"
grep -q 'deb-systemd-invoke try-restart' "$rascunho/controle/postinst" 2>/dev/null \
  && ok "postinst: the service restarted onto the new program only if it runs" || falha "postinst: no try-restart"
grep -B1 'deb-systemd-helper enable' "$rascunho/controle/postinst" 2>/dev/null | grep -q 'was-enabled' \
  && ok "postinst: the unit enabled again only if it was" || falha "postinst: deb-systemd-helper enable without was-enabled"
grep -q 'deb-systemd-invoke stop' "$rascunho/controle/prerm" 2>/dev/null && ok "prerm: the service stopped on remove" \
  || falha "prerm: no stop"
grep -q 'deb-systemd-helper purge' "$rascunho/controle/postrm" 2>/dev/null && ok "postrm: the unit's links go on purge" \
  || falha "postrm: no deb-systemd-helper purge"
falta=$(LD_LIBRARY_PATH= ldd "$raiz/usr/sbin/quelmar-coletor" | grep 'not found' || true)
[ -z "$falta" ] && ok "every library of the collector service is found" || falha "quelmar-coletor: libraries not found: $falta"
# It runs with nobody logged in: no library of windows.
if janelas=$("$here/scripts/check-sem-janelas.sh" "$raiz/usr/sbin/quelmar-coletor" 2>&1); then
  ok "the collector service needs no Qt Widgets or Qt Gui library"
else
  falha "${janelas#"$raiz"}"
fi

# --- 3. Validators -------------------------------------------------------------------------
if desktop-file-validate "$raiz/usr/share/applications/$id.desktop"; then ok "desktop-file-validate"
else falha "desktop-file-validate"; fi
if appstreamcli validate --no-net "$raiz/usr/share/metainfo/$id.metainfo.xml"; then ok "appstreamcli validate"
else falha "appstreamcli validate"; fi
lintian_saida=$rascunho/lintian.txt
lintian --fail-on error --tag-display-limit 0 "$deb" >"$lintian_saida" 2>&1 && lintian_ok=1 || lintian_ok=
if grep -q '^E: ' "$lintian_saida" || [ -z "$lintian_ok" ]; then
  falha "lintian:"
  cat "$lintian_saida"
else
  ok "lintian: no error"
  grep -E '^[WIP]: ' "$lintian_saida" | sed 's/^/    lintian /' || true
fi
if grep -E '^[EWIP]: .*(ldconfig|shared-library|shlib)' "$lintian_saida"; then
  falha "lintian speaks of ldconfig or of a shared library (above)"
else
  ok "lintian: nothing of ldconfig or of a shared library"
fi

# --- 4. The unpacked layout up to its main window, offscreen -----------------------------
casa=$rascunho/casa
mkdir -p "$casa/.config/Quelmar" "$casa/.local/share/Quelmar"
banco=$casa/.local/share/Quelmar/Quelmar.FDB
# Created empty, as the program creates one (isql of firebird3.0-utils); the program
# builds its structure at the start.
if ! printf "CREATE DATABASE '%s' DEFAULT CHARACTER SET WIN1252;\n" "$banco" \
     | env -u ISC_PASSWORD ISC_USER=SYSDBA isql-fb -q >"$rascunho/isql.log" 2>&1; then
  falha "no empty database for the start: $(cat "$rascunho/isql.log")"
else
  conf=$casa/.config/Quelmar/Quelmar.conf
  printf '[Geral]\nAC_USER=SYSDBA\nAC_SERVIDOR=\nAC_BANCO=%s\n' "$banco" >"$conf"
  t0=$SECONDS
  env -i PATH=/usr/bin:/bin HOME="$casa" XDG_CONFIG_HOME="$casa/.config" XDG_DATA_HOME="$casa/.local/share" \
    XDG_CACHE_HOME="$casa/.cache" QT_QPA_PLATFORM=offscreen LANG=C.UTF-8 \
    "$raiz/usr/bin/quelmar" >"$rascunho/quelmar.log" 2>&1 &
  programa_pid=$!
  # Up with its database attached, then idle in its event loop: the structure is built
  # (the engine works in the program's own process) and the main window shown.
  limite=$((SECONDS + 300))
  while kill -0 "$programa_pid" 2>/dev/null && [ $SECONDS -lt $limite ] \
        && ! ls -l "/proc/$programa_pid/fd" 2>/dev/null | grep -qF "$banco"; do
    sleep 1
  done
  tiques() { awk '{print $14 + $15}' "/proc/$programa_pid/stat" 2>/dev/null || echo 0; }
  quietos=0 antes=$(tiques)
  while kill -0 "$programa_pid" 2>/dev/null && [ $SECONDS -lt $limite ] && [ $quietos -lt 3 ]; do
    sleep 1
    agora=$(tiques)
    if [ $((agora - antes)) -le 2 ]; then quietos=$((quietos + 1)); else quietos=0; fi
    antes=$agora
  done
  echo "the unpacked program was up and idle after $((SECONDS - t0)) s"
  if ! kill -0 "$programa_pid" 2>/dev/null; then
    wait "$programa_pid" && st=0 || st=$?
    programa_pid=
    falha "the unpacked program ended by itself (status $st):"
    cat "$rascunho/quelmar.log"
  else
    kill -TERM "$programa_pid"
    st=0
    for _ in $(seq 1 60); do kill -0 "$programa_pid" 2>/dev/null || break; sleep 1; done
    if kill -0 "$programa_pid" 2>/dev/null; then
      falha "the unpacked program did not end within 60 s of SIGTERM"
    else
      wait "$programa_pid" || st=$?
      programa_pid=
      [ "$st" -eq 0 ] && ok "the unpacked program ended with status 0 after SIGTERM" || falha "status $st after SIGTERM"
    fi
    grep -q '^1State=' <(sed -n '/^\[Window\]/,/^\[/p' "$conf") \
      && ok "the main window came up (its layout was kept when it closed)" || falha "no main-window layout kept: the main window never came up"
    grep -q '^DtEnd=' <(sed -n '/^\[Controle\]/,/^\[/p' "$conf") && ok "the end time was kept" || falha "no end time kept"
    erros=$casa/.local/share/Quelmar/Quelmar-Erro.txt
    [ ! -s "$erros" ] && ok "the error log is empty" || { falha "the error log:"; cat "$erros"; }
    grep -E 'Could not load the Qt platform plugin|driver not loaded|cannot open shared object' "$rascunho/quelmar.log" \
      && falha "missing pieces reported at the start" || true
  fi
fi

echo "check-package.sh: $(basename "$deb"), $(du -h "$deb" | cut -f1), checked in $((SECONDS - inicio)) s"
if [ "$falhas" -gt 0 ]; then echo "check-package.sh: $falhas failed"; exit 1; fi
echo "check-package.sh: PASS"
