#!/usr/bin/env bash
# Dependencies inside src/ run one way:
#
#   platform < shell < shell/desktop < data < data/edicao < data/grade < data/gradeggrid
#            < subsystems (registries, devicelink, charts, online, reports, programming, archive)
#            < app (and the program's main.cpp)
#
# A source may include a header of its own folder or of a folder below it. Folders of
# the subsystems share one layer: one of them includes another only as the list below
# allows (a folder ending in "/" for every header in it, or one header). The deliverable
# libraries (src/controls/*, src/reportfunctions) include their own headers, Tarrow
# Fennick's, and the platform and shell routines they link; the database only through a
# header-only adapter that the host compiles. The data layer uses no control library;
# the gGrid adapter (data/gradeggrid), the subsystems and the app may.
# The links between the libraries (target_link_libraries in the CMakeLists under src/)
# follow the same order and the same list. No CMakeLists outside src/app links quelmar_app
# or adds src/app to its include path, and none of the platform, shell or data layers
# links a control library.
#
# Usage: scripts/check-camadas.sh [root]   (root: a tree holding src/; this repository
# by default). Each fault is printed as file:line; the exit status is 1 when there is one.
set -euo pipefail
raiz=$(cd "${1:-$(dirname "$0")/..}" && pwd)
cd "$raiz"
if [ ! -d src ]; then
  echo "check-camadas: no src/ in $raiz" >&2
  exit 2
fi

# Includes between subsystem folders that the design allows: the device link under the
# device windows, the collection plan and the registries' client rules (logic, no window)
# under the collection, the chart drawing (the chart class and its picture box, no chart
# screen) and the charts' data side under the chart screens, the chart drawing under the
# on-line window and the voltage-quality picture, the picture, the charts' data side and
# the report engine under the reports. A window of another subsystem is opened through
# the window registry (data/edicao/RegistroJanelas.h), never included.
permitidos='
devicelink          devicelink/coleta/
devicelink/coleta   devicelink/
devicelink/ui       devicelink/ devicelink/coleta/
devicelink/ui       registries/PlanoColeta.h registries/CadastroBanco.h
devicelink/servico  devicelink/ devicelink/coleta/
charts              charts/dados/ charts/desenho/
charts/quali        charts/desenho/
online              devicelink/ devicelink/coleta/ charts/desenho/
programming         devicelink/ devicelink/coleta/
reports             reports/motor/ charts/dados/ charts/quali/
'
# Headers of a deliverable library that the host compiles to hand it the database.
adaptadores='controls/edit/FonteListaRecordset.h controls/grid/FonteLinhasRecordset.h'

falhas=0

lista=$(mktemp)
trap 'rm -f "$lista"' EXIT
find src -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.c' \) | LC_ALL=C sort > "$lista"

# The rules both checks below apply: the layer of a folder, and why a dependency of one
# folder on another is refused.
regras='
function pasta(f,   d) { if (index(f, "/") == 0) return ""; d = f; sub(/\/[^\/]*$/, "", d); return d }
function normaliza(p,   n, i, partes, saida, k) {
    n = split(p, partes, "/"); k = 0
    for (i = 1; i <= n; i++) {
        if (partes[i] == "." || partes[i] == "") continue
        if (partes[i] == ".." && k > 0 && saida[k] != "..") { k--; continue }
        saida[++k] = partes[i]
    }
    p = ""
    for (i = 1; i <= k; i++) p = p (i > 1 ? "/" : "") saida[i]
    return p
}
# Layer of a folder under src/ (without the "src/"): a number, or -1 for a deliverable library.
function camada(d,   topo) {
    topo = d; sub(/\/.*/, "", topo)
    if (d == "" || d == "app" || topo == "app") return 9
    if (d == "platform" || topo == "platform") return 0
    if (d == "shell") return 1
    if (d == "shell/desktop") return 2
    if (topo == "controls" || topo == "reportfunctions") return -1
    if (d == "data/edicao") return 4
    if (d == "data/grade") return 5
    if (d == "data/gradeggrid") return 6
    if (topo == "data") return 3
    if (topo ~ /^(registries|devicelink|charts|online|reports|programming|archive)$/) return 7
    return -2
}
function nome_camada(c) {
    return c == 0 ? "platform" : c == 1 ? "shell" : c == 2 ? "shell/desktop" : c == 3 ? "data" : \
           c == 4 ? "data/edicao" : c == 5 ? "data/grade" : c == 6 ? "data/gradeggrid" : \
           c == 7 ? "subsystems" : c == 9 ? "app" : "a deliverable library"
}
# The unit a folder belongs to: folders of one unit include each other freely (the data
# layer and any folder of its own beside edicao and grade).
function unidade(d) { return camada(d) == 3 ? "data" : camada(d) == 9 ? "app" : d }
# A header of the list, every header of a listed folder, or (for a link, whose target is
# given as "folder/*") any entry of the list in that folder.
function permitido(de, alvo,   pa) {
    pa = pasta(alvo)
    if (alvo ~ /\/\*$/) return (de SUBSEP pa) in regraPasta
    return ((de SUBSEP alvo) in regra) || ((de SUBSEP pa "/") in regra)
}
# Why the include of header h (under src/) by file f is refused; "" when it is allowed.
function motivo(f, h,   df, dh, cf, ch, fs) {
    fs = substr(f, 5); df = pasta(fs); dh = pasta(substr(h, 5))
    if (df == dh) return ""
    cf = camada(df); ch = camada(dh)
    if (cf == -2) return "folder src/" df " has no place in the layer order of scripts/check-camadas.sh"
    if (ch == -2) return "folder src/" dh " has no place in the layer order of scripts/check-camadas.sh"
    if (cf == -1) {
        if (ch == -1) return (df == "controls/grid" && dh == "controls/edit") ? "" : \
            "a deliverable library includes another one (only Tarrow uses Fennick)"
        if (ch <= 1) return ""
        if (ch == 3 && (fs in adaptador)) return ""
        return "a deliverable library reaches " nome_camada(ch) " (only platform, shell, and the database through a header-only adapter)"
    }
    if (ch == -1) return cf >= 6 ? "" : nome_camada(cf) " includes a control library (only the gGrid adapter and the layers above it may)"
    if (ch < cf) return ""
    if (ch > cf) return "upward include from " nome_camada(cf) " into " nome_camada(ch)
    if (unidade(df) == unidade(dh)) return ""
    if (permitido(df, substr(h, 5))) return ""
    return "src/" df " may not include src/" dh " (not in the allowed list of scripts/check-camadas.sh)"
}
BEGIN {
    n = split(permitidos, linhas, "\n")
    for (i = 1; i <= n; i++) {
        m = split(linhas[i], campos, /[ \t]+/)
        for (j = 2; j <= m; j++) if (campos[j] != "") {
            regra[campos[1], campos[j]] = 1
            regraPasta[campos[1], pasta(campos[j])] = 1
        }
    }
    n = split(adaptadores, a, /[ \t]+/)
    for (i = 1; i <= n; i++) adaptador[a[i]] = 1
}
'

awk -v permitidos="$permitidos" -v adaptadores="$adaptadores" "$regras"'
FNR == NR { existe[$0] = 1; k = split($0, p, "/"); porNome[p[k]] = porNome[p[k]] " " $0; next }
/^[ \t]*#[ \t]*include[ \t]*["<]/ {
    inc = $0
    sub(/^[^"<]*["<]/, "", inc); sub(/[">].*$/, "", inc)
    f = FILENAME
    # Where the compiler looks: beside the file, then the include paths (src/ and the
    # folders the targets export), matched here by the trailing part of the path.
    candidatos = ""
    rel = normaliza(pasta(f) "/" inc)
    if (rel in existe) candidatos = rel
    else if (("src/" inc) in existe) candidatos = "src/" inc
    else {
        k = split(inc, p, "/"); m = split(porNome[p[k]], c, " ")
        for (i = 1; i <= m; i++)
            if (k == 1 || substr(c[i], length(c[i]) - length(inc)) == "/" inc) candidatos = candidatos " " c[i]
    }
    m = split(candidatos, c, " ")
    if (m == 0) next
    # A name that several folders hold passes when one of them may be meant.
    erro = ""
    for (i = 1; i <= m; i++) {
        r = motivo(f, c[i])
        if (r == "") { erro = ""; break }
        if (erro == "") erro = r " (" c[i] ")"
    }
    if (erro != "") { print f ":" FNR ": " erro; falhas++ }
}
END { exit falhas > 0 }
' "$lista" $(cat "$lista") || falhas=1

# The links between the libraries of src/ follow the same order: each target_link_libraries
# of a library defined under src/ is checked against the folder of every library it names.
find src -name CMakeLists.txt | LC_ALL=C sort | xargs awk -v permitidos="$permitidos" -v adaptadores="$adaptadores" "$regras"'
# The folder of a CMakeLists; the libraries it defines belong to that folder.
function dono(arq,   d) { d = arq; sub(/\/?CMakeLists\.txt$/, "", d); return d }
FNR == 1 { pasta_arq = dono(FILENAME); abertos = 0 }
{ linha = $0; sub(/#.*/, "", linha) }
{
    texto = linha
    while (match(texto, /add_library\([ \t]*[A-Za-z0-9_]+/)) {
        nome = substr(texto, RSTART + 12, RLENGTH - 12); gsub(/[ \t]/, "", nome)
        definida[nome] = pasta_arq; texto = substr(texto, RSTART + RLENGTH)
    }
    if (!dentro && linha ~ /target_link_libraries[ \t]*\(/) {
        dentro = 1; corpo = ""; arq_link = FILENAME; linha_link = FNR
        sub(/.*target_link_libraries[ \t]*\(/, "", linha)
    }
    if (dentro) {
        fecha = index(linha, ")")
        corpo = corpo " " (fecha ? substr(linha, 1, fecha - 1) : linha)
        if (fecha) { dentro = 0; ligacoes[++n_lig] = arq_link SUBSEP linha_link SUBSEP corpo }
    }
}
END {
    for (i = 1; i <= n_lig; i++) {
        split(ligacoes[i], partes, SUBSEP)
        m = split(partes[3], nomes, /[ \t]+/)
        k = 0
        for (j = 1; j <= m; j++) if (nomes[j] != "") { k++; if (k == 1) alvo = nomes[j]; else if (nomes[j] in definida && alvo in definida) {
            df = substr(definida[alvo], 5); dh = substr(definida[nomes[j]], 5)
            r = motivo("src/" df "/CMakeLists.txt", "src/" dh "/*")
            if (r != "") {
                gsub(/include/, "link", r)
                print partes[1] ":" partes[2] ": " alvo " links " nomes[j] ": " r
                falhas++
            }
        } }
    }
    exit falhas > 0
}
' || falhas=1

# The build files: nothing outside the app links it, and the lower layers link no control library.
find src -name CMakeLists.txt | LC_ALL=C sort | xargs awk '
FNR == 1 { d = FILENAME; sub(/^src\/?/, "", d); sub(/\/?CMakeLists\.txt$/, "", d) }
{ linha = $0; sub(/#.*/, "", linha) }
d != "" && d !~ /^app(\/|$)/ && linha ~ /(^|[^A-Za-z0-9_])(quelmar_app([^A-Za-z0-9_]|$)|src\/app([^A-Za-z0-9_]|$))/ {
    print FILENAME ":" FNR ": " $0 " (only the program links quelmar_app)"; falhas++
}
d ~ /^(platform|shell|data)(\/|$)/ && d != "data/gradeggrid" &&
linha ~ /(^|[^A-Za-z0-9_])(Tarrow|Fennick|Polvin|crUFLDorvin)([^A-Za-z0-9_]|$)/ {
    print FILENAME ":" FNR ": " $0 " (this layer links no control library)"; falhas++
}
END { exit falhas > 0 }
' || falhas=1

if [ "$falhas" -ne 0 ]; then
  echo "check-camadas: dependencies that run the wrong way (see the top of scripts/check-camadas.sh)" >&2
  exit 1
fi
echo "check-camadas: ok"
