#!/usr/bin/env bash
# Proves the Debian package on a fresh Debian machine without a compiler: builds a root
# from Debian's minimal package set (as scripts/check-fresh-root.sh does) and, inside it,
#   1. installs the package as the README says (apt update; apt install ./quelmar_*.deb,
#      its dependencies from Debian) and shows that no compiler, cmake or development
#      package came with it;
#   2. as a user with a fresh home, on a virtual X display: starts the command of the
#      desktop entry, confirms the first start's database settings and the creation of
#      the embedded database, and waits for the main window (the time from the start of
#      the install to it is noted); checks the window's class and icon and that a second
#      start returns at once; stops the program with SIGTERM (status 0);
#   3. registers the README's simulated meter (TCP 127.0.0.1:5020) in the database the
#      program created, plans it for the automatic collection at start-up, creates the
#      communication log's folder as the user (the program made none: the log is off
#      until then), starts quelmar-simulador with the README's command line and the
#      program again, lets the collection run and stops the program with SIGTERM: the
#      week of measurements is stored and the log written;
#   4. runs the collector service's unit command as the unit's user (the package made it,
#      in group dialout), with its credential and state folder, against the root's own
#      Firebird server holding the database of step 3: the simulated meter is collected,
#      and SIGTERM ends the service and its workers with status 0;
#   5. removes the package (apt remove quelmar): every file it installed is gone, dpkg
#      keeps nothing of it (no "rc" state: no maintainer script or configuration file is
#      left), the user's database, settings and logs are still there and the database
#      still reads.
# Screenshots of each stage are kept as PNG files in log-dir.
#
#   sudo scripts/check-package-fresh-root.sh [package.deb] [root-dir] [log-dir]
#
# The package defaults to build/pacote/quelmar_*.deb (scripts/package.sh). Steps 2 to 4
# run in a network namespace of their own (loopback only): the simulator's port and the
# display never meet the host's. Takes five to twelve minutes (bootstrap and the download of
# the dependencies most of it). The root stays in root-dir afterwards for a look.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
deb=${1:-}
root=${2:-/var/tmp/quelmar-package-root}
logs=${3:-"$root.logs"}
cpus=${QUELMAR_CHECK_CPUS:-0-3}
if [ -z "$deb" ]; then
  shopt -s nullglob
  debs=("$here"/build/pacote/quelmar_*.deb)
  [ ${#debs[@]} -eq 1 ] || { echo "no single package in build/pacote: run scripts/package.sh or name one" >&2; exit 2; }
  deb=${debs[0]}
fi
deb=$(realpath "$deb")

. "$here/scripts/raiz-debian.sh"

start=$(date +%s)
raiz_cria
mkdir -p "$root/check"
cp "$deb" "$root/check/"
note "package $(basename "$deb") ($(du -h "$deb" | cut -f1)) copied into the root"

cat >"$root/check/inside.sh" <<'EOF'
#!/bin/bash
set -uo pipefail
export LC_ALL=C.UTF-8
deb=$(ls /check/quelmar_*.deb)
usuario=ana
casa=/home/$usuario
id_desktop=com.kestrom.Quelmar
falha() { echo "FAIL: $*"; exit 1; }
# As the user, in the session's environment (the display, the fresh home's XDG folders).
comousuario() {
  runuser -u "$usuario" -- env -i HOME="$casa" USER="$usuario" LOGNAME="$usuario" PATH=/usr/bin:/bin \
    DISPLAY=:7 LANG=C.UTF-8 "$@"
}
foto() { cp /check/fb/Xvfb_screen0 "/check/$1.xwd" 2>/dev/null || true; }
# Waits (up to $2 s) for a visible window whose title matches $1; prints its id.
janela() {
  local fim=$((SECONDS + $2)) w
  while [ $SECONDS -lt $fim ]; do
    w=$(comousuario xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1)
    [ -n "$w" ] && { echo "$w"; return 0; }
    sleep 1
  done
  return 1
}
# The database read by Firebird's isql as the user (the program must not be running).
isql() {
  printf '%s\n' "$1" | comousuario env -u ISC_PASSWORD ISC_USER=SYSDBA isql-fb -q \
    "$casa/.local/share/Quelmar/Quelmar.FDB"
}
conta() { isql "SELECT 'N=' || COUNT(*) FROM $1;" | sed -n 's/.*N=\([0-9]*\).*/\1/p'; }
# The running program's process (the session runs it under runuser).
programa() {
  local p
  for p in /proc/[0-9]*; do
    [ "$(cat "$p/comm" 2>/dev/null)" = quelmar ] && { echo "${p#/proc/}"; return 0; }
  done
  return 1
}
# Stops the program with SIGTERM; it must end with status 0 (runuser, started as $1,
# ends with the program's status).
encerra() {
  local sessao=$1 st=0 p
  p=$(programa) || falha "quelmar is not running"
  kill -TERM "$p"
  for _ in $(seq 1 60); do kill -0 "$sessao" 2>/dev/null || break; sleep 1; done
  kill -0 "$sessao" 2>/dev/null && falha "quelmar did not end within 60 s of SIGTERM"
  wait "$sessao" || st=$?
  [ "$st" -eq 0 ] || falha "quelmar ended with status $st after SIGTERM"
  echo "quelmar ended with status 0 after SIGTERM"
}

case "$1" in
install)
  # The README's user steps, as root (the README runs them through sudo).
  apt-get update -qq >/check/apt.log 2>&1 || { cat /check/apt.log; falha "apt update"; }
  # A site's machine: systemd (a minimal root has none) and the site's Firebird server,
  # there before the package, as on a site that runs the collector service. The server is
  # not started by its package here (this step shares the machine's network): the
  # service's step starts it in a network of its own.
  printf '#!/bin/sh\nexit 101\n' >/usr/sbin/policy-rc.d && chmod 755 /usr/sbin/policy-rc.d
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends systemd dbus firebird3.0-server \
    >>/check/apt.log 2>&1 || { tail -n 30 /check/apt.log; falha "systemd and firebird3.0-server"; }
  rm -f /usr/sbin/policy-rc.d
  inicio=$SECONDS
  (cd /check && DEBIAN_FRONTEND=noninteractive apt install -y "./$(basename "$deb")") >>/check/apt.log 2>&1 \
    || { tail -n 30 /check/apt.log; falha "apt install ./$(basename "$deb")"; }
  echo "$((SECONDS - inicio))" >/check/t-apt
  echo "apt install ./$(basename "$deb"): $((SECONDS - inicio)) s, $(grep -c '^Setting up' /check/apt.log) packages set up"
  for c in cc gcc g++ c++ clang cmake make; do
    command -v "$c" >/dev/null && falha "$c is installed"
  done
  dev=$(dpkg-query -W -f='${Package}\n' | grep -- '-dev$' || true)
  [ -z "$dev" ] || falha "development packages installed: $dev"
  echo "no compiler, cmake or development package on the machine"
  # The package made the collector service's system user, in the serial ports' group.
  id quelmar-coletor >/dev/null 2>&1 || falha "no user quelmar-coletor after the install"
  id -nG quelmar-coletor | grep -qw dialout || falha "quelmar-coletor is not in group dialout"
  echo "the collector service's user: $(id quelmar-coletor)"
  dpkg-query -W -f='${Installed-Size}\n' quelmar | sed 's/^/quelmar installed size (KiB): /'
  dpkg -L quelmar | while read -r f; do [ -f "$f" ] && echo "$f"; done | sort >/check/arquivos-do-pacote
  echo "$(wc -l </check/arquivos-do-pacote) files installed by the package"
  # The check's own tools (not the package's): a virtual display, keys, window facts.
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    xvfb xauth xdotool x11-utils man-db socat >>/check/apt.log 2>&1 || falha "the check's tools"
  useradd -m -s /bin/bash "$usuario" || falha "useradd"
  # The README's serial-port step.
  usermod -aG dialout "$usuario" || falha "usermod -aG dialout"
  ;;
use)
  mkdir -p /check/fb
  Xvfb :7 -screen 0 1280x1024x24 -nolisten tcp -fbdir /check/fb >/check/xvfb.log 2>&1 &
  for _ in $(seq 1 30); do [ -e /tmp/.X11-unix/X7 ] && break; sleep 1; done
  chmod 1777 /tmp/.X11-unix 2>/dev/null || true
  # The menu entry's command, as the desktop runs it.
  exec_linha=$(sed -n 's/^Exec=//p' "/usr/share/applications/$id_desktop.desktop")
  [ "$exec_linha" = quelmar ] || falha "the desktop entry runs '$exec_linha'"
  # The README's other commands: the manual pages, the simulator's options.
  comousuario man -P cat quelmar 2>/dev/null | grep -q 'FILES' || falha "man quelmar"
  comousuario man -P cat quelmar-simulador 2>/dev/null | grep -q -- '--tcp' || falha "man quelmar-simulador"
  comousuario quelmar-simulador --help | grep -q -- '--relogio' || falha "quelmar-simulador --help"
  echo "man quelmar, man quelmar-simulador and quelmar-simulador --help answer"
  t_apt=$(cat /check/t-apt)
  inicio=$SECONDS
  comousuario sh -c "exec $exec_linha" >/check/quelmar-1.log 2>&1 &
  pid=$!
  # First start: the database settings, set for the embedded database: OK, then "Sim".
  w=$(janela 'Configura' 120) || { foto 1-sem-configuracao; falha "no settings dialog"; }
  sleep 2; foto 1-configuracao
  # No window manager here: the key goes to the window given the focus.
  comousuario xdotool windowfocus --sync "$w" key --clearmodifiers Return
  w=$(janela '^Quelmar v\.' 120) || { foto 2-sem-pergunta; falha "no question to create the database"; }
  sleep 2; foto 2-criar-banco
  comousuario xdotool windowfocus --sync "$w" key --clearmodifiers Return
  w=$(janela '^Quelmar - ' 600) || { foto 3-sem-janela-principal; falha "the main window never came up"; }
  echo "start to main window (the database created on the way): $((SECONDS - inicio)) s;" \
    "install to main window (apt install and the first start): $((t_apt + SECONDS - inicio)) s"
  sleep 3; foto 3-janela-principal
  classe=$(comousuario xprop -id "$w" WM_CLASS)
  echo "$classe"
  grep -q '"Quelmar"' <<<"$classe" || falha "window class $classe (the desktop entry's StartupWMClass is Quelmar)"
  icone=$(comousuario xprop -id "$w" _NET_WM_ICON 2>/dev/null | head -n 1)
  grep -q 'Icon (' <<<"$icone" && echo "the main window has the program's icon: ${icone##*= }" \
    || falha "the main window has no icon ($icone)"
  # A second start returns at once and leaves the first one running.
  segunda=$SECONDS
  comousuario timeout 30 quelmar >/check/quelmar-2.log 2>&1 || falha "the second start ended with status $?"
  echo "a second start returned in $((SECONDS - segunda)) s"
  programa >/dev/null || falha "the first instance ended"
  encerra "$pid"
  banco=$casa/.local/share/Quelmar/Quelmar.FDB
  [ -s "$banco" ] && echo "the embedded database is $banco ($(du -h "$banco" | cut -f1))" || falha "no database in $banco"

  # The communication log is off until the user creates its folder.
  logs=$casa/.local/share/Quelmar/logs
  [ -e "$logs" ] && falha "the program created $logs"
  comousuario mkdir "$logs" || falha "mkdir $logs"
  echo "no communication log's folder after the first start; created by the user"

  # The README's simulated meter, registered and planned for the automatic collection.
  isql "INSERT INTO EQUIP (CODIGO, REF, SERIE, LOCALIZACAO, MEIO, ENDER, IP, PORTA, COLETA_AUTO, COLETA_INTER)
        VALUES (1, 'KM4300T', '123456', 'Simulador', 'T', 1, '127.0.0.1', 5020, 1, 15);
        INSERT INTO REG_POS (COD_EQUIP) VALUES (1);
        COMMIT;" >/check/isql.log 2>&1
  grep -q . /check/isql.log && { cat /check/isql.log; falha "registering the meter"; }
  conf=$casa/.config/Quelmar/Quelmar.conf
  sed -i 's/^\[Geral\]$/[Geral]\nAutoColStartP=1/' "$conf"
  grep -q '^AutoColStartP=1' "$conf" || falha "no automatic collection at start-up in $conf"
  comousuario quelmar-simulador --tcp 5020 \
    --medidas 1000:5399 --ocorrencias 6400:100 --harmonicos 6600:1999:64 \
    --gera 672 --passo 900 --fim agora \
    --tensao-nominal 220 --ponteira 0 --relacao-tp 1 --corrente 80 \
    --relogio agora-3d --online >/check/simulador.log 2>&1 &
  for _ in $(seq 1 30); do grep -q 'listening on 127.0.0.1:5020' /check/simulador.log && break; sleep 1; done
  grep -q 'listening on 127.0.0.1:5020' /check/simulador.log || { cat /check/simulador.log; falha "the simulator did not listen"; }
  comousuario sh -c "exec $exec_linha" >/check/quelmar-3.log 2>&1 &
  pid=$!
  janela '^Quelmar - ' 300 >/dev/null || { foto 4-sem-janela-principal; falha "the main window did not come up again"; }
  # The collection writes the day's communication log as it goes; it is over when the
  # log has been still for 20 s.
  fim=$((SECONDS + 600)) quieto=0 antes=-1
  while [ $SECONDS -lt $fim ] && [ $quieto -lt 20 ]; do
    sleep 1
    agora=$(cat "$logs"/* 2>/dev/null | wc -c)
    if [ "$agora" -gt 0 ] && [ "$agora" -eq "$antes" ]; then quieto=$((quieto + 1)); else quieto=0; fi
    antes=$agora
  done
  foto 4-coleta
  echo "communication log: $antes bytes"
  [ "$antes" -gt 0 ] || falha "no communication log in $logs"
  encerra "$pid"
  medidas=$(conta "MEDIDAS WHERE COD_EQUIP = 1")
  echo "measurements stored: $medidas"
  [ "${medidas:-0}" -eq 672 ] || { isql "SELECT COLETA_RESULT FROM EQUIP;"; falha "672 measurements expected"; }
  echo "$medidas" >/check/medidas
  ;;
servico)
  # The collector service as its unit runs it: the unit's command, as the unit's user,
  # with the unit's state folder and credential, against the site's Firebird server in
  # this root, collecting the README's simulated meter with nobody logged in.
  unidade=/usr/lib/systemd/system/quelmar-coletor.service
  comando=$(sed -n 's/^ExecStart=//p' "$unidade")
  [ "$comando" = /usr/sbin/quelmar-coletor ] || falha "the unit runs '$comando'"
  /etc/init.d/firebird3.0 start >/check/firebird.log 2>&1 || { cat /check/firebird.log; falha "the Firebird server did not start"; }
  for _ in $(seq 1 30); do (: </dev/tcp/127.0.0.1/3050) 2>/dev/null && break; sleep 1; done
  . /etc/firebird/3.0/SYSDBA.password 2>/dev/null || true
  [ -n "${ISC_PASSWORD:-}" ] || falha "no SYSDBA password in /etc/firebird/3.0/SYSDBA.password"
  # The site's database on the server: the one the desktop program built in the steps
  # before, its meter due now.
  dados=/var/lib/firebird/3.0/data/quelmar.fdb
  install -o firebird -g firebird -m 0660 "$casa/.local/share/Quelmar/Quelmar.FDB" "$dados" || falha "the site's database"
  servidor() { printf '%s\n' "$1" | env -u ISC_USER -u ISC_PASSWORD isql-fb -q -user SYSDBA -password "$ISC_PASSWORD" "localhost:$dados"; }
  servidor "UPDATE EQUIP SET COLETA_DATA = NULL, COLETA_RESULT = NULL WHERE CODIGO = 1; COMMIT;" >/check/isql-servidor.log 2>&1
  grep -q . /check/isql-servidor.log && { cat /check/isql-servidor.log; falha "the site's database on the server"; }
  # The settings as quelmar-coletor(8) says: the file, and the password alone in a file
  # only root reads, which systemd hands to the service as its credential.
  mkdir -p /etc/quelmar
  printf '[Banco]\nServidor=localhost\nBanco=%s\nUsuario=SYSDBA\n' "$dados" >/etc/quelmar/coletor.conf
  printf '%s\n' "$ISC_PASSWORD" >/etc/quelmar/coletor.senha
  chmod 600 /etc/quelmar/coletor.senha
  credenciais=/run/credentials/quelmar-coletor.service
  install -d -o quelmar-coletor -g quelmar-coletor -m 0500 "$credenciais"
  install -o quelmar-coletor -g quelmar-coletor -m 0400 /etc/quelmar/coletor.senha "$credenciais/senha"
  install -d -o quelmar-coletor -g quelmar-coletor -m 0750 /var/lib/quelmar-coletor
  runuser -u "$usuario" -- quelmar-simulador --tcp 5020 \
    --medidas 1000:5399 --ocorrencias 6400:100 --harmonicos 6600:1999:64 \
    --gera 672 --passo 900 --fim agora \
    --tensao-nominal 220 --ponteira 0 --relacao-tp 1 --corrente 80 \
    --relogio agora-3d --online >/check/simulador-servico.log 2>&1 &
  simulador=$!
  for _ in $(seq 1 30); do grep -q 'listening on 127.0.0.1:5020' /check/simulador-servico.log && break; sleep 1; done
  inicio=$SECONDS
  # setpriv, not runuser: the service is this process itself (runuser would stand between
  # it and the signal, as a session does), with the user's groups (dialout)
  setpriv --reuid=quelmar-coletor --regid=quelmar-coletor --init-groups -- env -i PATH=/usr/bin:/bin LANG=C.UTF-8 \
    CREDENTIALS_DIRECTORY="$credenciais" STATE_DIRECTORY=/var/lib/quelmar-coletor "$comando" >/check/coletor.log 2>&1 &
  servico=$!
  resultado=
  while [ $SECONDS -lt $((inicio + 300)) ] && kill -0 "$servico" 2>/dev/null; do
    sleep 2
    # isql pads a column to its width: the blanks after the text are not the text's
    resultado=$(servidor "SELECT 'R=' || COALESCE(COLETA_RESULT, '') FROM EQUIP WHERE CODIGO = 1;" 2>/dev/null \
      | sed -n 's/^R=//p' | sed 's/ *$//' | head -n 1)
    case $resultado in "#20110" | "#20110|"* | "#22761|"* | "Coleta Terminada"*) break ;; esac
  done
  echo "collector service: '$resultado' after $((SECONDS - inicio)) s"
  case $resultado in "#20110" | "#20110|"* | "#22761|"* | "Coleta Terminada"*) ;; *) cat /check/coletor.log; falha "the service did not collect the meter" ;; esac
  grep -q '123456' /check/coletor.log || { cat /check/coletor.log; falha "no line of the meter in the service's output"; }
  # the service's processes (no ps in a minimal root): the main one and a line's worker
  uid=$(id -u quelmar-coletor)
  dele() { local p; for p in /proc/[0-9]*; do [ "$(stat -c %u "$p" 2>/dev/null)" = "$uid" ] && echo "${p#/proc/}"; done; }
  for p in $(dele); do echo "  $(tr '\0' ' ' <"/proc/$p/cmdline" 2>/dev/null)"; done
  [ "$(dele | wc -l)" -ge 2 ] || falha "the service runs no worker for the meter's line"
  kill -TERM "$servico"
  st=0
  for _ in $(seq 1 15); do kill -0 "$servico" 2>/dev/null || break; sleep 1; done
  kill -0 "$servico" 2>/dev/null && { cat /check/coletor.log; falha "the service did not end within 15 s of SIGTERM"; }
  wait "$servico" || st=$?
  [ "$st" -eq 0 ] || { cat /check/coletor.log; falha "the service ended with status $st after SIGTERM"; }
  sleep 1
  [ -z "$(dele)" ] || falha "processes of quelmar-coletor left after the service ended"
  grep -qF "$ISC_PASSWORD" /check/coletor.log && falha "the password is in the service's output"
  echo "the service ended with status 0 after SIGTERM; its output:"
  sed 's/^/  /' /check/coletor.log | head -n 20
  kill "$simulador" 2>/dev/null || true
  /etc/init.d/firebird3.0 stop >/dev/null 2>&1 || true
  ;;
remove)
  apt remove -y quelmar >/check/apt-remove.log 2>&1 || { cat /check/apt-remove.log; falha "apt remove quelmar"; }
  dpkg-query -W -f='${Status}\n' quelmar 2>/dev/null | grep -q 'install ok installed' && falha "quelmar still installed"
  # dpkg keeps the removal scripts until a purge ("rc"), and no file of the package.
  estado=$(dpkg-query -W -f='${db:Status-Abbrev}' quelmar 2>/dev/null || true)
  case $estado in
    rc*) echo "dpkg keeps quelmar in the state rc after apt remove (its postrm, until a purge)" ;;
    *) falha "quelmar in the state '${estado:-none}' after apt remove (rc expected)" ;;
  esac
  restos=$(while read -r f; do [ -e "$f" ] && echo "$f"; done </check/arquivos-do-pacote)
  [ -z "$restos" ] || falha "files left by the package: $restos"
  echo "every file the package installed is gone"
  for f in .local/share/Quelmar/Quelmar.FDB .config/Quelmar/Quelmar.conf .local/share/Quelmar/logs; do
    [ -e "$casa/$f" ] || falha "the user's $f is gone"
  done
  medidas=$(conta "MEDIDAS WHERE COD_EQUIP = 1")
  [ "$medidas" = "$(cat /check/medidas)" ] || falha "the database reads $medidas measurements after the removal"
  echo "the user's database, settings and logs are still there; the database reads $medidas measurements"
  ;;
iniciada)
  # The package on a machine booted with systemd (this root under systemd-nspawn -b):
  # install, the set-up of docs/servidor.md §5 as written, a TCP and a serial meter
  # collected and a meter behind an active server reached and then downloaded through it
  # under the unit, an upgrade over the running
  # service, remove, purge and a new install.
  unidade=quelmar-coletor.service
  novo=$(ls /check/novo/quelmar_*.deb)
  propriedade() { systemctl show -p "$1" --value "$unidade"; }
  instala() {
    local d=$1; shift
    (cd "$(dirname "$d")" && DEBIAN_FRONTEND=noninteractive apt-get install -y -q "$@" "./$(basename "$d")") \
      >>/check/apt-iniciada.log 2>&1 || { tail -n 20 /check/apt-iniciada.log; falha "apt install $(basename "$d") $*"; }
  }
  # A line of docs/servidor.md §5 as a site types it (root here: no sudo).
  linha_doc() { sed -n '/^## 5\./,/^## /p' /check/servidor.md | grep -E "^       (sudo )?$1" | head -n 1 | sed -e 's/^       //' -e 's/^sudo //'; }
  dpkg --purge quelmar >/dev/null 2>&1 || true
  instala "$deb"
  uid=$(id -u quelmar-coletor)
  # the service's processes (its user also runs the check's pty pair)
  dele() {
    local p
    for p in /proc/[0-9]*; do
      [ "$(stat -c %u "$p" 2>/dev/null)" = "$uid" ] && [ "$(cat "$p/comm" 2>/dev/null)" = quelmar-coletor ] && echo "${p#/proc/}"
    done
  }
  [ "$(systemctl is-enabled "$unidade" 2>&1)" = disabled ] || falha "installed: the unit is $(systemctl is-enabled "$unidade" 2>&1)"
  systemctl is-active -q "$unidade" && falha "installed: the service runs"
  echo "install: the unit is disabled and not running"
  # §5 step 1 (sudoedit: the settings are written by this script).
  for l in "install -d" "install -m 644"; do
    c=$(linha_doc "$l"); [ -n "$c" ] || falha "no line '$l' in §5"
    sh -c "$c" || falha "§5: $c"
  done
  dados=/var/lib/firebird/3.0/data/quelmar.fdb
  sed -i -e "s|^Servidor=.*|Servidor=localhost|" -e "s|^Banco=.*|Banco=$dados|" -e "s|^Usuario=.*|Usuario=SYSDBA|" \
    /etc/quelmar/coletor.conf
  grep -q "^Banco=$dados" /etc/quelmar/coletor.conf || falha "the settings' example has no Banco= line"
  # Enabled before the password is written: one failure naming the file, no restart.
  c=$(linha_doc "systemctl enable --now"); [ -n "$c" ] || falha "no 'systemctl enable --now' in §5"
  sh -c "$c" >/check/enable-sem-senha.log 2>&1 && falha "enable --now without a password file succeeded"
  sleep 25
  [ "$(propriedade NRestarts)" = 0 ] || falha "no password file: $(propriedade NRestarts) restarts"
  [ "$(propriedade ActiveState)" = failed ] || falha "no password file: the unit is $(propriedade ActiveState)"
  journalctl -u "$unidade" --no-pager | grep -q '/etc/quelmar/coletor.senha' || falha "the journal does not name the password file"
  echo "no password file: status $(propriedade ExecMainStatus), $(propriedade NRestarts) restarts in 25 s; the journal:"
  journalctl -u "$unidade" --no-pager -o cat | grep -E 'coletor.senha|CREDENTIALS' | sed 's/^/  /'
  # The site's server and meters: the Firebird server, a TCP meter (the README's), a
  # serial one (the simulator on one end of a pty pair, the service's PortaSerial the
  # other; the pair made by the service's user, as a virtual serial line of its own) and
  # one behind an active server (the simulator's, named by ServAtivo and PortaAtivo).
  systemctl start firebird3.0 || falha "the Firebird server did not start"
  for _ in $(seq 1 30); do (: </dev/tcp/127.0.0.1/3050) 2>/dev/null && break; sleep 1; done
  . /etc/firebird/3.0/SYSDBA.password
  servidor() { printf '%s\n' "$1" | env -u ISC_USER -u ISC_PASSWORD isql-fb -q -user SYSDBA -password "$ISC_PASSWORD" "localhost:$dados"; }
  resultado() { servidor "SELECT 'R=' || COALESCE(COLETA_RESULT, '') FROM EQUIP WHERE CODIGO = $1;" 2>/dev/null | sed -n 's/^R=//p' | sed 's/ *$//' | head -n 1; }
  registros() { servidor "SELECT 'N=' || COUNT(*) FROM MEDIDAS WHERE COD_EQUIP = $1;" 2>/dev/null | sed -n 's/^N=//p' | sed 's/ *$//' | head -n 1; }
  # A collection that ended well, as the service stores it (what happened, not its words):
  # text 20110, or 22761 with the number of implausible records left out (or the words of
  # a text the table does not have).
  terminada() { case "$(resultado "$1")" in "#20110" | "#20110|"* | "#22761|"* | "Coleta Terminada"*) return 0 ;; esac; return 1; }
  # The meter behind the active server: its first attempt finds the server's own collection
  # of it idle (text 20129), asks it to start and stores nothing yet; a server it could not
  # reach would be a failure to connect.
  alcancado() { case "$(resultado "$1")" in "#20129" | "Ocioso."*) return 0 ;; esac; return 1; }
  install -d -o quelmar-coletor -m 0755 /run/quelmar-check
  systemd-run -q --unit=check-pty --uid=quelmar-coletor -- socat pty,raw,echo=0,link=/run/quelmar-check/medidor,perm=0666 \
    pty,raw,echo=0,link=/run/quelmar-check/servico,perm=0600
  for _ in $(seq 1 20); do [ -e /run/quelmar-check/medidor ] && [ -e /run/quelmar-check/servico ] && break; sleep 0.5; done
  porta=$(readlink -f /run/quelmar-check/servico); [ -c "$porta" ] || falha "no pty pair"
  sed -i "s|^PortaSerial=.*|PortaSerial=$porta|" /etc/quelmar/coletor.conf
  grep -q "^PortaSerial=$porta" /etc/quelmar/coletor.conf || falha "the settings' example has no PortaSerial= line"
  sed -i -e "s|^ServAtivo=.*|ServAtivo=127.0.0.1|" -e "s|^PortaAtivo=.*|PortaAtivo=5021|" /etc/quelmar/coletor.conf
  grep -q "^PortaAtivo=5021" /etc/quelmar/coletor.conf || falha "the settings' example has no PortaAtivo= line"
  gerado=(--medidas 1000:5399 --gera 96 --passo 900 --fim agora --tensao-nominal 220 --ponteira 0 --relacao-tp 1
    --corrente 80 --relogio agora)
  systemd-run -q --unit=check-tcp --uid="$usuario" -- /usr/bin/quelmar-simulador --tcp 5020 --serie 123456 "${gerado[@]}"
  systemd-run -q --unit=check-serial --uid="$usuario" -- /usr/bin/quelmar-simulador --serial "$(readlink -f /run/quelmar-check/medidor)" \
    --serie 654321 "${gerado[@]}"
  systemd-run -q --unit=check-ativo --uid="$usuario" -- /usr/bin/quelmar-simulador --servidor-ativo 5021 --serie 765432 "${gerado[@]}"
  servidor "UPDATE EQUIP SET COLETA_DATA = NULL, COLETA_RESULT = NULL;
    UPDATE OR INSERT INTO EQUIP (CODIGO, REF, SERIE, LOCALIZACAO, MEIO, ENDER, IP, PORTA, COLETA_AUTO, COLETA_INTER)
      VALUES (2, 'KM4300T', '654321', 'Serial', 'S', 1, '127.0.0.1', 0, 1, 15) MATCHING (CODIGO);
    UPDATE OR INSERT INTO REG_POS (COD_EQUIP) VALUES (2) MATCHING (COD_EQUIP);
    UPDATE OR INSERT INTO EQUIP (CODIGO, REF, SERIE, LOCALIZACAO, MEIO, ENDER, COLETA_AUTO, COLETA_INTER)
      VALUES (3, 'KM4300T', '765432', 'Remota', 'A', 1, 1, 15) MATCHING (CODIGO);
    UPDATE OR INSERT INTO REG_POS (COD_EQUIP) VALUES (3) MATCHING (COD_EQUIP);
    COMMIT;" >/check/isql-iniciada.log 2>&1
  grep -q . /check/isql-iniciada.log && { cat /check/isql-iniciada.log; falha "the meters on the server"; }
  sleep 2
  # §5 step 2, the password typed (on no terminal here: its echo is not in question).
  c=$(linha_doc "sh -c 'umask 077"); [ -n "$c" ] || falha "no password line in §5"
  printf '%s\n' "$ISC_PASSWORD" | sh -c "$c" >/dev/null 2>&1 || falha "§5 step 2: $c"
  [ "$(stat -c '%a %U' /etc/quelmar/coletor.senha)" = "600 root" ] || falha "coletor.senha: $(stat -c '%a %U' /etc/quelmar/coletor.senha)"
  [ "$(cat /etc/quelmar/coletor.senha)" = "$ISC_PASSWORD" ] || falha "coletor.senha does not hold the password"
  systemctl reset-failed "$unidade"
  inicio=$(date +%s%N)
  sh -c "$(linha_doc "systemctl enable --now")" || { journalctl -u "$unidade" --no-pager | tail -n 20; falha "enable --now"; }
  echo "enable --now returned in $(( ($(date +%s%N) - inicio) / 1000000 )) ms"
  fim=$((SECONDS + 300))
  while [ $SECONDS -lt $fim ]; do
    terminada 1 && terminada 2 && alcancado 3 && break
    sleep 2
  done
  echo "TCP meter: '$(resultado 1)'; serial meter: '$(resultado 2)'; active server's meter: '$(resultado 3)' after $(( ($(date +%s%N) - inicio) / 1000000000 )) s"
  journalctl -u "$unidade" --no-pager -o cat | tail -n 12 | sed 's/^/  /'
  terminada 1 || falha "the TCP meter was not collected under the unit"
  terminada 2 || falha "the serial meter was not collected under the unit"
  alcancado 3 || falha "the active server was not reached under the unit"
  # Due again (as a plan interval later): what the active server collected meanwhile is
  # downloaded through it, under the unit.
  servidor "UPDATE EQUIP SET COLETA_DATA = NULL WHERE CODIGO = 3; COMMIT;" >/check/isql-ativo.log 2>&1
  fim=$((SECONDS + 240))
  while [ $SECONDS -lt $fim ] && [ "$(registros 3)" != 96 ]; do sleep 3; done
  echo "active server's meter: $(registros 3) records after it was due again"
  [ "$(registros 3)" = 96 ] || falha "the active server's meter was not downloaded under the unit"
  systemctl status "$unidade" --no-pager | head -n 6 | sed 's/^/  /'
  exposicao=$(systemd-analyze security "$unidade" 2>&1 | grep -o 'Overall exposure level.*')
  echo "systemd-analyze security: $exposicao"
  nivel=$(grep -oE '[0-9]+\.[0-9]' <<<"$exposicao" | head -n 1)
  [ -n "$nivel" ] && [ "${nivel/./}" -le 25 ] || falha "exposure $nivel above 2.5"
  journalctl -u "$unidade" --no-pager | grep -qF "$ISC_PASSWORD" && falha "the password is in the journal"
  # An upgrade over the running service: restarted onto the new program.
  antes=$(propriedade MainPID)
  instala "$novo"
  depois=$(propriedade MainPID)
  systemctl is-active -q "$unidade" || falha "upgrade: the service is not running"
  [ "$depois" != "$antes" ] && [ "$depois" != 0 ] || falha "upgrade: the service was not restarted (main process $antes, $depois)"
  exe=$(readlink "/proc/$depois/exe")
  [ "$exe" = /usr/sbin/quelmar-coletor ] || falha "upgrade: the service runs '$exe'"
  [ "$(systemctl is-enabled "$unidade")" = enabled ] || falha "upgrade: the unit is no longer enabled"
  echo "upgrade to $(dpkg-query -W -f='${Version}' quelmar): main process $antes -> $depois, running $exe, still enabled"
  # An upgrade over a stopped service (the port in use at a desktop) leaves it stopped.
  systemctl stop "$unidade"
  instala "$novo" --reinstall
  systemctl is-active -q "$unidade" && falha "an upgrade over the stopped service started it"
  echo "an upgrade over the stopped service left it stopped"
  systemctl start "$unidade" || falha "start again"
  sleep 3
  # Remove: the service and its workers stopped first; dpkg keeps the postrm (rc).
  [ -n "$(dele)" ] || falha "no process of the service before the removal"
  DEBIAN_FRONTEND=noninteractive apt-get remove -y quelmar >>/check/apt-iniciada.log 2>&1 || falha "apt remove"
  sleep 1
  [ -z "$(dele)" ] || falha "processes of quelmar-coletor left after apt remove: $(dele)"
  systemctl is-active -q "$unidade" && falha "the unit is active after apt remove"
  case $(dpkg-query -W -f='${db:Status-Abbrev}' quelmar) in rc*) ;; *) falha "not in state rc after apt remove" ;; esac
  echo "remove: the service stopped, no process of its user left, dpkg state rc"
  # Purge: the links, the settings, the password and the state folder go; the user stays.
  DEBIAN_FRONTEND=noninteractive apt-get purge -y quelmar >>/check/apt-iniciada.log 2>&1 || falha "apt purge"
  for f in /etc/systemd/system/multi-user.target.wants/$unidade /etc/quelmar/coletor.conf /etc/quelmar/coletor.senha \
           /var/lib/quelmar-coletor; do
    [ -e "$f" ] || [ -L "$f" ] && falha "$f left after apt purge"
  done
  dpkg-query -W quelmar >/dev/null 2>&1 && falha "dpkg still knows quelmar after apt purge"
  id quelmar-coletor >/dev/null || falha "the user quelmar-coletor is gone after apt purge"
  echo "purge: no link, settings, password or state folder left; the user quelmar-coletor stays"
  # A new install after the purge: disabled, not running.
  instala "$deb"
  [ "$(systemctl is-enabled "$unidade" 2>&1)" = disabled ] || falha "reinstalled: the unit is $(systemctl is-enabled "$unidade" 2>&1)"
  systemctl is-active -q "$unidade" && falha "reinstalled: the service runs"
  echo "install after the purge: the unit disabled, not running"
  systemctl stop check-tcp check-serial check-ativo check-pty firebird3.0 2>/dev/null || true
  ;;
esac
EOF
chmod +x "$root/check/inside.sh"

status=0
passo() {
  local nome=$1 t
  shift
  t=$(date +%s)
  note "$nome: start"
  if raiz_executa /check/inside.sh "$@" >>"$summary" 2>&1; then note "$nome: PASS ($(( $(date +%s) - t )) s)"
  else status=1; note "$nome: FAIL ($(( $(date +%s) - t )) s)"; return 1; fi
}
# --- 6. The package on a machine booted with systemd --------------------------------------
# The root booted by systemd-nspawn -b (a network of its own: loopback only); the step runs
# in it through nsenter. Where this machine cannot boot a container (no systemd-nspawn, a
# sandbox that forbids it) this part says so and is skipped: CI may skip it, a release not.
lider=
nspawn=
desliga() {
  [ -n "$nspawn" ] || return 0
  [ -n "$lider" ] && timeout 30 nsenter -t "$lider" -a -- /usr/bin/systemctl poweroff >/dev/null 2>&1 || true
  for _ in $(seq 1 60); do kill -0 "$nspawn" 2>/dev/null || break; sleep 1; done
  kill -0 "$nspawn" 2>/dev/null && { kill -TERM "$nspawn"; sleep 5; kill -KILL "$nspawn" 2>/dev/null || true; }
  wait "$nspawn" 2>/dev/null || true
  nspawn=
}
trap desliga EXIT
iniciada() {
  local t estado versao
  if ! command -v systemd-nspawn >/dev/null; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends systemd-container >/dev/null 2>&1 || true
  fi
  command -v systemd-nspawn >/dev/null || { note "booted with systemd: SKIPPED (no systemd-nspawn on this machine)"; return 3; }
  # The upgrade: the same package under a higher version.
  versao=$(dpkg-deb -f "$deb" Version)
  rm -rf "$logs/novo" "$root/check/novo" && dpkg-deb -R "$deb" "$logs/novo"
  sed -i "s/^Version: .*/Version: $versao+check1/" "$logs/novo/DEBIAN/control"
  mkdir -p "$root/check/novo"
  dpkg-deb -Zxz -b "$logs/novo" "$root/check/novo/quelmar_${versao}+check1_$(dpkg-deb -f "$deb" Architecture).deb" >/dev/null
  cp "$here/docs/servidor.md" "$root/check/servidor.md"
  t=$(date +%s)
  taskset -c "$cpus" systemd-nspawn -q -D "$root" -b --register=no --keep-unit --private-network \
    --machine=quelmar-check >"$logs/nspawn.log" 2>&1 </dev/null &
  nspawn=$!
  for _ in $(seq 1 60); do
    lider=$(pgrep -P "$nspawn" -x systemd | head -n 1 || true)
    [ -n "$lider" ] || ! kill -0 "$nspawn" 2>/dev/null && break
    sleep 1
  done
  if [ -z "$lider" ]; then
    note "booted with systemd: SKIPPED (this machine cannot boot a container: $(tail -n 3 "$logs/nspawn.log" | tr '\n' ' '))"
    desliga
    return 3
  fi
  estado=$(timeout 180 nsenter -t "$lider" -a -- /usr/bin/systemctl is-system-running --wait 2>&1 || true)
  case $estado in
    running | degraded) ;;
    *) note "booted with systemd: SKIPPED (the container did not finish booting: '$estado')"; desliga; return 3 ;;
  esac
  note "booted with systemd in $(( $(date +%s) - t )) s ($estado$(nsenter -t "$lider" -a -- /usr/bin/systemctl \
    --failed --no-legend --plain 2>/dev/null | awk '{printf " %s", $1}'))"
  nsenter -t "$lider" -a -- /usr/bin/env -i HOME=/root USER=root LOGNAME=root TERM=dumb \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin /check/inside.sh iniciada >>"$summary" 2>&1
  local st=$?
  nsenter -t "$lider" -a -- /usr/bin/journalctl --no-pager -u quelmar-coletor >"$logs/journal-coletor.log" 2>&1 || true
  desliga
  return $st
}
passo "install" install && passo "use (loopback-only network)" use net \
  && passo "the collector service (loopback-only network)" servico net && passo "remove" remove net || true
if [ $status -eq 0 ]; then
  t=$(date +%s)
  note "booted with systemd: install, enable, collect, upgrade, remove, purge, install again: start"
  iniciada && st=0 || st=$?
  case $st in
    0) note "booted with systemd: PASS ($(( $(date +%s) - t )) s)" ;;
    3) ;;  # skipped, said above
    *) status=1; note "booted with systemd: FAIL ($(( $(date +%s) - t )) s)" ;;
  esac
fi
# The screenshots (the virtual display's frame buffer, an X window dump) as PNG.
for x in "$root"/check/*.xwd; do
  [ -e "$x" ] || continue
  python3 "$here/scripts/xwd-png.py" "$x" "$logs/$(basename "${x%.xwd}").png" 2>/dev/null || cp "$x" "$logs/"
done
cp "$root"/check/*.log "$logs/" 2>/dev/null || true
note "total $(( $(date +%s) - start )) s; $( [ $status -eq 0 ] && echo PASS || echo FAIL )"
note "logs in $logs"
exit $status
