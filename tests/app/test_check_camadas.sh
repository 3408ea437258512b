#!/usr/bin/env bash
# The layer check of the sources (scripts/check-camadas.sh) on small trees: a clean tree
# passes; each dependency that runs the wrong way fails and names its file and line; the
# allowed ones pass. Then this repository's own tree passes.
# Usage: test_check_camadas.sh <check-camadas.sh> <repository root>
set -uo pipefail
script=$1
repositorio=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
falhas=0

# A small tree with one folder of each layer and a few includes that are all allowed.
monta() {
  rm -rf "$tmp/t"
  mkdir -p "$tmp/t/src"
  (
    cd "$tmp/t/src" || exit 1
    mkdir -p platform shell/desktop data/edicao data/grade data/gradeggrid controls/edit controls/grid \
      registries devicelink/ui devicelink/coleta charts/desenho charts/quali online reports app
    echo '#pragma once' > platform/Dialogos.h
    printf '#pragma once\n#include "Dialogos.h"\n' > shell/Textos.h
    printf '#pragma once\n#include "Textos.h"\n' > shell/desktop/Bandeja.h
    printf '#pragma once\n#include "shell/Textos.h"\n#include <QString>\n' > data/Recordset.h
    printf '#pragma once\n#include "Recordset.h"\n' > data/edicao/GradeDados.h
    printf '#pragma once\n#include "data/edicao/GradeDados.h"\n#include "Bandeja.h"\n' > data/grade/OrdemGrade.h
    printf '#include "GradeGGrid.h"\n#include "gGrid.h"\n' > data/gradeggrid/GradeGGrid.cpp
    echo '#pragma once' > data/gradeggrid/GradeGGrid.h
    printf '#pragma once\n#include "Textos.h"\n' > controls/edit/gMask.h
    printf '#pragma once\n#include "FonteLista.h"\n#include "Recordset.h"\n' > controls/edit/FonteListaRecordset.h
    echo '#pragma once' > controls/edit/FonteLista.h
    printf '#pragma once\n#include "gMask.h"\n#include "Dialogos.h"\n' > controls/grid/gGrid.h
    echo '#pragma once' > registries/frmSelEquip.h
    echo '#pragma once' > registries/PlanoColeta.h
    printf '#include "frmSelEquip.h"\n#include "gGrid.h"\n#include "OrdemGrade.h"\n' > registries/frmSelEquip.cpp
    echo '#pragma once' > devicelink/modComm.h
    printf '#pragma once\n#include "modComm.h"\n' > devicelink/coleta/Registros.h
    printf '#include "modComm.h"\n#include "coleta/Registros.h"\n#include "PlanoColeta.h"\n' > devicelink/ui/frmColeta.cpp
    echo '#pragma once' > charts/desenho/SysGraf.h
    printf '#pragma once\n#include "SysGraf.h"\n' > charts/TelaGrafico.h
    printf '#pragma once\n#include "SysGraf.h"\n' > charts/quali/frmGrafQuali.h
    printf '#include "frmGrafQuali.h"\n' > reports/QualidadeEnergia.cpp
    printf 'add_library(quelmar_charts_desenho STATIC SysGraf.h)\n' > charts/desenho/CMakeLists.txt
    printf 'add_library(quelmar_charts STATIC TelaGrafico.h)\ntarget_link_libraries(quelmar_charts PUBLIC quelmar_charts_desenho)\n' \
      > charts/CMakeLists.txt
    printf 'add_library(quelmar_charts_quali STATIC frmGrafQuali.h)\ntarget_link_libraries(quelmar_charts_quali PUBLIC quelmar_charts_desenho)\n' \
      > charts/quali/CMakeLists.txt
    printf '#include "SysGraf.h"\n#include "devicelink/modComm.h"\n' > online/frmOnLine.cpp
    echo '#pragma once' > online/frmOnLine.h
    printf '#include "frmOnLine.h"\n#include "frmColeta.cpp"\n#include "gGrid.h"\n' > app/Principal.cpp
    printf '#include "app/Principal.cpp"\n' > main.cpp
    printf '# links quelmar_app? never\nadd_library(quelmar_registries STATIC frmSelEquip.cpp)\n' > registries/CMakeLists.txt
    printf 'add_library(quelmar_grade_ggrid STATIC GradeGGrid.cpp)\ntarget_link_libraries(quelmar_grade_ggrid PUBLIC Tarrow)\n' \
      > data/gradeggrid/CMakeLists.txt
    printf 'add_library(quelmar_app STATIC Principal.cpp)\n' > app/CMakeLists.txt
    printf 'add_library(quelmar_devicelink STATIC modComm.h)\n' > devicelink/CMakeLists.txt
  )
}

# caso <name> <expected status> <file under src/> <its text> [<text the output must hold>]
caso() {
  local nome=$1 esperado=$2 arquivo=$3 texto=$4 mostra=${5:-}
  monta
  mkdir -p "$(dirname "$tmp/t/src/$arquivo")"
  printf '%b' "$texto" > "$tmp/t/src/$arquivo"
  local saida status
  saida=$(bash "$script" "$tmp/t" 2>&1)
  status=$?
  if [ "$status" -ne "$esperado" ]; then
    echo "FAIL $nome: status $status, expected $esperado"
    echo "$saida" | sed 's/^/    /'
    falhas=$((falhas + 1))
  elif [ -n "$mostra" ] && ! grep -qF -- "$mostra" <<< "$saida"; then
    echo "FAIL $nome: the output does not name '$mostra'"
    echo "$saida" | sed 's/^/    /'
    falhas=$((falhas + 1))
  else
    echo "ok   $nome"
  fi
}

caso "clean tree" 0 shell/Cadeias.h '#pragma once\n'
caso "data includes the app" 1 data/Banco.cpp '#include "Recordset.h"\n#include "Principal.cpp"\n' \
  "src/data/Banco.cpp:2:"
caso "data includes the app by a relative path" 1 data/Banco.cpp '\n\n#include "../app/Principal.cpp"\n' \
  "src/data/Banco.cpp:3:"
caso "shell includes data" 1 shell/Sistema.cpp '#include "data/Recordset.h"\n' "src/shell/Sistema.cpp:1:"
caso "platform includes shell" 1 platform/Caminhos.cpp '#include <Textos.h>\n' "src/platform/Caminhos.cpp:1:"
caso "record editing includes the grid tools" 1 data/edicao/CicloVida.cpp '#include "data/grade/OrdemGrade.h"\n' \
  "src/data/edicao/CicloVida.cpp:1:"
caso "grid tools include the grid control" 1 data/grade/GradeTabela.cpp '#include "OrdemGrade.h"\n#include "gGrid.h"\n' \
  "src/data/grade/GradeTabela.cpp:2:"
caso "a subsystem includes the app" 1 registries/frmEquip.cpp '#include "Principal.cpp"\n' "src/registries/frmEquip.cpp:1:"
caso "a subsystem includes one not in the list" 1 registries/frmConMed.cpp '#include "frmOnLine.h"\n' \
  "src/registries/frmConMed.cpp:1:"
caso "an allowed subsystem folder, a header it does not list" 1 online/frmPainel.cpp '#include "TelaGrafico.h"\n' \
  "src/online/frmPainel.cpp:1:"
caso "the device link under a device folder" 0 online/CicloOnLine.cpp '#include "coleta/Registros.h"\n'
# A window of another subsystem is opened through the window registry, never included;
# the quality report draws the picture of its own folder, not a chart window.
caso "the collection includes the plan window" 1 devicelink/ui/frmColeta.cpp '#include "modComm.h"\n#include "frmSelEquip.h"\n' \
  "src/devicelink/ui/frmColeta.cpp:2:"
caso "the report includes a chart window" 1 reports/Relatorio.cpp '#include "TelaGrafico.h"\n' "src/reports/Relatorio.cpp:1:"
caso "the report links the chart windows" 1 reports/CMakeLists.txt \
  'add_library(quelmar_reports STATIC Relatorio.cpp)\ntarget_link_libraries(quelmar_reports PUBLIC quelmar_charts)\n' \
  "quelmar_reports links quelmar_charts"
caso "the report links the quality picture" 0 reports/CMakeLists.txt \
  'add_library(quelmar_reports STATIC Relatorio.cpp)\ntarget_link_libraries(quelmar_reports PUBLIC quelmar_charts_quali)\n'
# The quality picture draws with the chart drawing alone, never through the chart screens.
caso "the quality picture includes a chart window" 1 charts/quali/frmGrafQuali.cpp '#include "TelaGrafico.h"\n' \
  "src/charts/quali/frmGrafQuali.cpp:1:"
caso "the quality picture links the chart screens" 1 charts/quali/CMakeLists.txt \
  'add_library(quelmar_charts_quali STATIC frmGrafQuali.h)\ntarget_link_libraries(quelmar_charts_quali PUBLIC quelmar_charts)\n' \
  "quelmar_charts_quali links quelmar_charts"
caso "the device link includes its windows" 1 devicelink/Conexao.cpp '#include "modComm.h"\n#include "ui/frmColeta.cpp"\n' \
  "src/devicelink/Conexao.cpp:2:"
caso "a deliverable reaches the database" 1 controls/edit/gMask.cpp '#include "Recordset.h"\n' \
  "src/controls/edit/gMask.cpp:1:"
caso "the edit control includes the grid control" 1 controls/edit/Mascara.cpp '#include "gGrid.h"\n' \
  "src/controls/edit/Mascara.cpp:1:"
caso "a folder outside the order" 1 novo/Coisa.cpp '#include "Textos.h"\n' "src/novo/Coisa.cpp:1:"
caso "a subsystem links the app" 1 charts/CMakeLists.txt \
  'add_library(quelmar_charts STATIC SysGraf.h)\ntarget_link_libraries(quelmar_charts PUBLIC quelmar_data quelmar_app)\n' \
  "src/charts/CMakeLists.txt:2:"
caso "a subsystem takes the app's folder" 1 online/CMakeLists.txt \
  'target_include_directories(quelmar_online PUBLIC ${PROJECT_SOURCE_DIR}/src/app)\n' "src/online/CMakeLists.txt:1:"
caso "the data layer links a control library" 1 data/grade/CMakeLists.txt \
  '# grid tools\ntarget_link_libraries(quelmar_grade PUBLIC quelmar_edicao Tarrow)\n' "src/data/grade/CMakeLists.txt:2:"
caso "the data layer links a subsystem" 1 data/CMakeLists.txt \
  'add_library(quelmar_data STATIC Recordset.h)\ntarget_link_libraries(quelmar_data PUBLIC\n  quelmar_shell quelmar_registries)\n' \
  "src/data/CMakeLists.txt:2:"
caso "a subsystem links one not in the list" 1 online/CMakeLists.txt \
  'add_library(quelmar_online STATIC frmOnLine.h)\ntarget_link_libraries(quelmar_online PUBLIC quelmar_devicelink quelmar_registries)\n' \
  "quelmar_online links quelmar_registries"
caso "a subsystem links one in the list" 0 online/CMakeLists.txt \
  'add_library(quelmar_online STATIC frmOnLine.h)\ntarget_link_libraries(quelmar_online PUBLIC\n  quelmar_devicelink)\n'
caso "a deliverable links the database" 1 controls/edit/CMakeLists.txt \
  'add_library(Fennick SHARED gMask.h)\ntarget_link_libraries(Fennick PRIVATE quelmar_devicelink)\n' \
  "src/controls/edit/CMakeLists.txt:2:"

# This repository as it stands.
if saida=$(bash "$script" "$repositorio" 2>&1); then
  echo "ok   this repository"
else
  echo "FAIL this repository"
  echo "$saida" | sed 's/^/    /'
  falhas=$((falhas + 1))
fi

[ "$falhas" -eq 0 ]
