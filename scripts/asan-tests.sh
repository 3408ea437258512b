#!/usr/bin/env bash
# Builds the program and every test binary with AddressSanitizer and
# UndefinedBehaviorSanitizer in a build folder of their own, and runs each test binary
# whole: all its cases in one process, so state one case leaves behind for the next and
# memory used after the last case (static objects, the engine's shutdown) are exercised.
# CTest's list of the sanitizer build names the binaries, so a new one is never missed;
# each runs with the environment and launcher (the X server of the tray tests) that
# CTest gives it. Any sanitizer report, failed case or bad exit fails the run, and the
# end of the output lists them.
#
#   scripts/asan-tests.sh [build-folder]        (default: build-asan)
#   JOBS=4 scripts/asan-tests.sh                 build jobs and binaries run at once (default 4)
#   ASAN_TESTS="app_app_tests reports_gui_tests" only these test binaries (built and run)
#   ASAN_FILTER='Sinais*:Janelas*'               GoogleTest filter for their cases
#   ASAN_TEMPO_BINARIO=5400                      bound in seconds for one whole binary
#
# The output of each binary is in build-asan/asan-relatorios/<binary>.log. An
# AddressSanitizer report goes to <binary>.sanitizer.<pid> beside it, from the program a
# test starts too, whatever the test does with that program's output; UBSan writes to the
# error output (it ignores log_path beside ASan), so a UBSan report of a started program
# reaches the log where the test forwards that output, and ends the program with status 87.
set -uo pipefail

raiz=$(cd "$(dirname "$0")/.." && pwd)
pasta=${1:-"$raiz/build-asan"}
case "$pasta" in /*) ;; *) pasta="$raiz/$pasta" ;; esac
jobs=${JOBS:-4}
testes=${ASAN_TESTS:-}
# UBSan stops the process at its first report, except for the non-null argument check,
# which reports and goes on so that the one known fault of a Qt header below can be
# suppressed (a suppression cannot stop a check built to abort).
flags="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined -fsanitize-recover=nonnull-attribute"
inicio=$SECONDS

# The compiler cache keys each object by its flags, so the sanitizer objects share the
# cache with the ordinary build without ever serving it; a second run rebuilds little.
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S "$raiz" -B "$pasta" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" \
  -DQUELMAR_NO_PCH=OFF -DQUELMAR_BUILD_BENCH=OFF -DQUELMAR_BUILD_TESTS=ON \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" \
  >/dev/null || exit 1

# Only what runs is built: the test binaries in CTest's list and the programs its other
# tests name in the build folder (a binary's helpers come with it, as its dependencies).
if [ -n "$testes" ]; then
  alvos="Quelmar $testes"
else
  alvos=$(cd "$pasta" && ctest --show-only=json-v1 | python3 -c '
import json, os, re, sys
pasta = os.path.realpath(sys.argv[1])
alvos = set()
for t in json.load(sys.stdin)["tests"]:
    comando = t.get("command") or []
    dentro = [os.path.relpath(os.path.realpath(a), pasta) for a in comando
              if os.path.isabs(a) and os.path.realpath(a).startswith(pasta + os.sep)]
    if dentro:
        alvos.update(dentro)
    elif not comando:
        # a binary whose cases are found once it is built
        alvos.add(re.sub(r"(_NOT_BUILT|-\d+of\d+)$", "", t["name"]))
print(" ".join(sorted(alvos)))
' "$pasta") || exit 1
  if [ -z "$alvos" ]; then
    echo "asan-tests: CTest lists no test to build" >&2
    exit 1
  fi
fi
# shellcheck disable=SC2086
cmake --build "$pasta" -j "$jobs" --target $alvos || exit 1
echo "asan-tests: built in $((SECONDS - inicio)) s"

# The cases of several workstations on one database run through the Firebird server on
# loopback too; here they must run, not skip.
servidor_escuta() {
  local n
  for ((n = 0; n < $1; n++)); do
    timeout 2 bash -c ': </dev/tcp/localhost/3050' 2>/dev/null && return 0
    sleep 1
  done
  return 1
}
if ! servidor_escuta 1; then
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo -n)
  "${sudo_cmd[@]}" /etc/init.d/firebird3.0 start >/dev/null 2>&1
  if ! servidor_escuta 30; then
    echo "asan-tests: nothing listens on localhost:3050; start the Firebird server (/etc/init.d/firebird3.0 start, as root)." >&2
    exit 1
  fi
fi
export QUELMAR_SERVIDOR_EXIGIDO=1

# Leaks are not looked for: Qt, fontconfig and the Firebird engine keep memory until the
# process ends. Everything else stops the process with a report.
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=0:halt_on_error=1:exitcode=86:strict_string_checks=0:${ASAN_OPTIONS:-}"
# Qt 6.4's list comparison passes a null pointer to memcmp with a length of 0 when one of
# two empty lists never had storage (qarraydataops.h); our own calls stay checked, and
# halt_on_error stops the process at any report that is not suppressed.
supressoes="$pasta/ubsan-supressoes.txt"
printf '%s\n' "nonnull-attribute:qarraydataops.h" >"$supressoes"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:exitcode=87:suppressions=$supressoes:${UBSAN_OPTIONS:-}"

relatorios="$pasta/asan-relatorios"
rm -rf "$relatorios"
mkdir -p "$relatorios"

python3 - "$pasta" "$relatorios" "$jobs" "${ASAN_FILTER:-}" "$testes" "${ASAN_TEMPO_BINARIO:-5400}" <<'PY'
import concurrent.futures
import glob
import json
import os
import re
import signal
import subprocess
import sys
import threading
import time

pasta, relatorios, jobs, filtro, pedidos, tempo_binario = sys.argv[1:]
pasta = os.path.realpath(pasta)
jobs = max(1, int(jobs))
tempo_binario = int(tempo_binario)
pedidos = set(pedidos.split())

# CTest's own list (each widget and device binary's cases are discovered here, through
# the binary itself); a binary is known by the program its tests run.
lista = subprocess.run(["ctest", "--show-only=json-v1"], cwd=pasta, capture_output=True, text=True)
if lista.returncode != 0:
    sys.stderr.write(lista.stderr)
    sys.exit("asan-tests: ctest could not list the tests")
binarios = {}
comandos = {}
outros = []
nao_construidos = []
for teste in json.loads(lista.stdout)["tests"]:
    comando = teste.get("command") or []
    props = {p["name"]: p["value"] for p in teste.get("properties", [])}
    posicao = next((i for i, a in enumerate(comando)
                    if os.path.realpath(a).startswith(pasta + os.sep)), None)
    # A binary not built yet has no command (a discovered one a test named *_NOT_BUILT).
    if comando and posicao is None:
        outros.append(teste["name"])
        continue
    # A test that is not a GoogleTest binary's (the check that the collector links no
    # widgets) runs as CTest states it, under its own name, and gets no GoogleTest argument.
    if posicao is not None and any(not a.startswith("--gtest_") for a in comando[posicao + 1:]):
        if pedidos and teste["name"] not in pedidos:
            continue
        comandos[teste["name"]] = {"comando": comando, "ambiente": dict(
            p.partition("=")[::2] for p in props.get("ENVIRONMENT", [])),
            "diretorio": props.get("WORKING_DIRECTORY")}
        continue
    programa = comando[posicao] if posicao is not None else re.sub(r"(_NOT_BUILT|-\d+of\d+)$", "", teste["name"])
    nome = os.path.basename(programa)
    if pedidos and nome not in pedidos:
        continue
    if posicao is None or not os.path.isfile(programa):
        if nome not in nao_construidos:
            nao_construidos.append(nome)
        continue
    b = binarios.setdefault(nome, {"programa": programa, "antes": comando[:posicao], "ambiente": {},
                                   "diretorio": props.get("WORKING_DIRECTORY"), "tempo_caso": 0})
    for par in props.get("ENVIRONMENT", []):
        chave, _, valor = par.partition("=")
        if chave not in ("GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX"):
            b["ambiente"][chave] = valor
    # A binary CTest runs case by case bounds each case with the test's TIMEOUT; run
    # whole, the binary's own watch bounds each case with the same figure.
    if "QUELMAR_TEMPO_CASO" not in b["ambiente"]:
        b["tempo_caso"] = max(b["tempo_caso"], int(float(props.get("TIMEOUT", 0) or 0)))

for nome, b in binarios.items():
    if "QUELMAR_TEMPO_CASO" not in b["ambiente"] and b["tempo_caso"] > 0:
        b["ambiente"]["QUELMAR_TEMPO_CASO"] = str(b["tempo_caso"])

falta = sorted(pedidos - set(binarios) - set(comandos) - set(nao_construidos))
if falta:
    sys.exit("asan-tests: no such test binary in CTest's list: " + " ".join(falta))
if outros:
    print("asan-tests: not a test binary of this build, not run here: " + " ".join(sorted(outros)))

# The slowest binaries of the last run start first, so the run ends with short ones.
arquivo_duracoes = os.path.join(pasta, "asan-duracoes.json")
try:
    with open(arquivo_duracoes) as f:
        duracoes = json.load(f)
except (OSError, ValueError):
    duracoes = {}
ordem = sorted(list(binarios) + list(comandos), key=lambda n: (-duracoes.get(n, 1e9), n))

padrao_relatorio = re.compile(r"ERROR: (AddressSanitizer|LeakSanitizer|UndefinedBehaviorSanitizer)|runtime error:")
padrao_caso = re.compile(r"^\[  (FAILED|TIMEOUT|CRASHED) +\]\s*(.*)$")
grupos_vivos = set()
trava = threading.Lock()
parar = threading.Event()


def corre(nome):
    proprio = nome in comandos
    b = comandos[nome] if proprio else binarios[nome]
    log = os.path.join(relatorios, nome + ".log")
    prefixo = os.path.join(relatorios, nome + ".sanitizer")
    ambiente = dict(os.environ)
    ambiente.update(b["ambiente"])
    for var in ("ASAN_OPTIONS", "UBSAN_OPTIONS"):
        ambiente[var] = ambiente.get(var, "").rstrip(":") + ":log_path=" + prefixo
    comando = b["comando"] if proprio else b["antes"] + [b["programa"], "--gtest_color=no"]
    if filtro and not proprio:
        comando.append("--gtest_filter=" + filtro)
    inicio = time.monotonic()
    estado = None
    if parar.is_set():
        return nome, "not run", 0.0, [], []
    with open(log, "wb") as saida:
        p = subprocess.Popen(comando, stdout=saida, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                             env=ambiente, cwd=b["diretorio"] or None, start_new_session=True)
        with trava:
            grupos_vivos.add(p.pid)
        try:
            rc = p.wait(timeout=tempo_binario)
        except subprocess.TimeoutExpired:
            estado = "ran longer than %d s" % tempo_binario
            for sinal, espera in ((signal.SIGTERM, 10), (signal.SIGKILL, None)):
                try:
                    os.killpg(p.pid, sinal)
                except ProcessLookupError:
                    pass
                try:
                    p.wait(timeout=espera)
                    break
                except subprocess.TimeoutExpired:
                    pass
            rc = p.returncode
        finally:
            with trava:
                grupos_vivos.discard(p.pid)
    duracao = time.monotonic() - inicio
    with open(log, errors="replace") as f:
        texto = f.read()
    casos = []
    em_curso = None
    for linha in texto.splitlines():
        if linha.startswith("[ RUN      ] "):
            em_curso = linha[13:].strip()
        elif re.match(r"\[ +(OK|FAILED|SKIPPED) +\] ", linha):
            em_curso = None
        m = padrao_caso.match(linha)
        if m and m.group(2) and not re.match(r"\d+ tests?, listed below", m.group(2)):
            # a failed case is named at its end and again in the summary (without its time)
            caso = re.sub(r" \(\d+ ms\)$", "", linha)
            if caso not in casos:
                casos.append(caso)
    # The case the binary was in when it ended without a word of its own (a sanitizer
    # report, a kill): its output stops after the case began.
    if em_curso and not any(em_curso in c for c in casos):
        casos.append("[ ENDED IN ] " + em_curso)
    relatorios_san = sorted(glob.glob(prefixo + ".*"))
    # UBSan's reports are in the log: each with the first frames under it.
    linhas_log = texto.splitlines()
    for i, linha in enumerate(linhas_log):
        if "runtime error:" in linha and len(casos) < 40:
            casos.append(linha)
            casos.extend(l for l in linhas_log[i + 1:i + 13] if re.match(r"\s+#\d+ ", l))
    if relatorios_san or padrao_relatorio.search(texto):
        estado = "sanitizer report" + ("; " + estado if estado else "")
    elif estado is None and rc != 0:
        estado = "exit status %d" % rc
    elif estado is None and not proprio and "[  PASSED  ]" not in texto:
        estado = "ended without GoogleTest's summary"
    return nome, estado, duracao, casos, relatorios_san


def interrompe(sinal, quadro):
    parar.set()
    with trava:
        for g in list(grupos_vivos):
            try:
                os.killpg(g, signal.SIGTERM)
            except ProcessLookupError:
                pass
    sys.exit("asan-tests: interrupted")


signal.signal(signal.SIGINT, interrompe)
signal.signal(signal.SIGTERM, interrompe)

print("asan-tests: %d test binaries, %d at a time" % (len(ordem), jobs), flush=True)
resultados = []
with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
    for futuro in concurrent.futures.as_completed([pool.submit(corre, n) for n in ordem]):
        nome, estado, duracao, casos, relatorios_san = futuro.result()
        resultados.append((nome, estado, duracao, casos, relatorios_san))
        duracoes[nome] = round(duracao, 1)
        print("%-6s %-40s %6.0f s%s" % ("ok" if estado is None else "FAIL", nome, duracao,
                                        "" if estado is None else "  (" + estado + ")"), flush=True)

with open(arquivo_duracoes, "w") as f:
    json.dump(duracoes, f, indent=1, sort_keys=True)

falhas = [r for r in resultados if r[1] is not None]
for nome in nao_construidos:
    falhas.append((nome, "not built", 0.0, [], []))
if not falhas:
    print("asan-tests: no sanitizer report, every test binary passed")
    sys.exit(0)
print("\nasan-tests: %d of %d test binaries failed" % (len(falhas), len(resultados) + len(nao_construidos)))
for nome, estado, _, casos, relatorios_san in sorted(falhas):
    log = os.path.join(relatorios, nome + ".log")
    print("\n== %s: %s%s" % (nome, estado, "  (%s)" % log if os.path.exists(log) else ""))
    for c in casos:
        print("   " + (c if len(c) <= 200 else c[:197] + "..."))
    for arquivo in relatorios_san:
        print("   report " + arquivo)
        with open(arquivo, errors="replace") as f:
            linhas = f.read().splitlines()
        resumo = [l for l in linhas if padrao_relatorio.search(l) or l.startswith("SUMMARY:")]
        quadros = [l for l in linhas if re.match(r"\s+#\d+ ", l)][:12]
        for l in resumo[:4] + quadros:
            print("     " + (l if len(l) <= 200 else l[:197] + "..."))
sys.exit(1)
PY
status=$?
echo "asan-tests: whole run took $((SECONDS - inicio)) s"
exit "$status"
