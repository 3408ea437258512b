#!/usr/bin/env python3
"""The layer check (scripts/check-camadas.py) on small CMake trees, configured for real: a
clean tree passes; each dependency that runs the wrong way, and each header name two
headers share, fails and names its place; the allowed ones pass. Then this repository's
own tree passes.

Usage: test_check_camadas.py <check-camadas.py> <repository root> [<its cmake arguments>...]
"""
import concurrent.futures
import os
import queue
import re
import shutil
import subprocess
import sys
import tempfile

# folder: (target, kind, sources, what it links, folders it exports besides its own)
BIBLIOTECAS = {
    'platform': ('quelmar_platform', 'STATIC', '*.cpp', '', '${PROJECT_SOURCE_DIR}/src'),
    'shell': ('quelmar_shell', 'STATIC', '*.cpp', 'quelmar_platform', ''),
    'shell/desktop': ('quelmar_desktop', 'STATIC', '*.cpp', 'quelmar_shell', ''),
    'data': ('quelmar_data', 'STATIC', '*.cpp', 'quelmar_shell', ''),
    'data/edicao': ('quelmar_edicao', 'STATIC', '*.cpp', 'quelmar_data', '${PROJECT_SOURCE_DIR}/src'),
    'data/grade': ('quelmar_grade', 'STATIC', '*.cpp', 'quelmar_edicao quelmar_desktop', ''),
    'data/gradeggrid': ('quelmar_grade_ggrid', 'STATIC', '*.cpp', 'quelmar_edicao Tarrow', ''),
    'controls/edit': ('Fennick', 'SHARED', '*.cpp', 'PRIVATE quelmar_shell', ''),
    'controls/grid': ('Tarrow', 'SHARED', '*.cpp', 'Fennick PRIVATE quelmar_shell', ''),
    'registries': ('quelmar_registries', 'STATIC', '*.cpp', 'Tarrow quelmar_grade', ''),
    'devicelink': ('quelmar_devicelink', 'STATIC', '*.cpp coleta/*.cpp', 'quelmar_data',
                   '${CMAKE_CURRENT_SOURCE_DIR}/coleta'),
    'devicelink/ui': ('quelmar_devicelink_ui', 'STATIC', '*.cpp', 'quelmar_devicelink quelmar_registries', ''),
    'charts/desenho': ('quelmar_charts_desenho', 'STATIC', '*.cpp', 'quelmar_desktop', ''),
    'charts/dados': ('quelmar_charts_dados', 'STATIC', '*.cpp', 'quelmar_data', ''),
    'charts': ('quelmar_charts', 'STATIC', '*.cpp',
               'quelmar_charts_desenho quelmar_charts_dados quelmar_edicao', ''),
    'charts/quali': ('quelmar_charts_quali', 'STATIC', '*.cpp', 'quelmar_charts_desenho', ''),
    'online': ('quelmar_online', 'STATIC', '*.cpp', 'quelmar_devicelink quelmar_charts_desenho', ''),
    'reports/motor': ('quelmar_reports_motor', 'STATIC', '*.cpp', 'quelmar_edicao', ''),
    'reports': ('quelmar_reports', 'STATIC', '*.cpp',
                'quelmar_reports_motor quelmar_charts_quali quelmar_charts_dados', ''),
    'app': ('quelmar_app', 'STATIC', '*.cpp',
            'quelmar_online quelmar_devicelink_ui quelmar_registries quelmar_charts quelmar_reports', ''),
}


def lista_cmake(pasta):
    alvo, tipo, fontes, liga, exporta = BIBLIOTECAS[pasta]
    texto = (f'file(GLOB fontes CONFIGURE_DEPENDS {fontes})\n'
             f'add_library({alvo} {tipo} ${{fontes}})\n'
             f'target_include_directories({alvo} PUBLIC {" ".join(["${CMAKE_CURRENT_SOURCE_DIR}", exporta]).strip()})\n')
    if liga:
        texto += f'target_link_libraries({alvo} PUBLIC {liga})\n'
    return texto


# A small tree with a folder of each layer and includes that are all allowed: each header
# is reached through the include paths its target gets from what it links.
TOPO = ('cmake_minimum_required(VERSION 3.25)\nproject(Planta CXX)\n'
        'set(CMAKE_POSITION_INDEPENDENT_CODE ON)\nadd_subdirectory(src)\n')
ARVORE = {
    'CMakeLists.txt': TOPO,
    'src/CMakeLists.txt': '# Every folder with a CMakeLists is a library of its own.\n'
                          'file(GLOB_RECURSE listas CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)\n'
                          'foreach(l ${listas})\n  get_filename_component(d ${l} DIRECTORY)\n'
                          '  add_subdirectory(${d})\nendforeach()\n'
                          'add_executable(Planta main.cpp)\ntarget_link_libraries(Planta PRIVATE quelmar_app)\n',
    'src/main.cpp': '#include "app/Principal.h"\n',
    'src/pch.h': '#include <vector>\n',
    'src/platform/Dialogos.h': '#pragma once\n',
    'src/platform/Dialogos.cpp': '#include "Dialogos.h"\n',
    'src/shell/Textos.h': '#pragma once\n#include "Dialogos.h"\n',
    'src/shell/Textos.cpp': '#include "Textos.h"\n',
    'src/shell/desktop/Bandeja.h': '#pragma once\n#include "Textos.h"\n',
    'src/shell/desktop/Bandeja.cpp': '#include "Bandeja.h"\n',
    'src/data/Recordset.h': '#pragma once\n#include "shell/Textos.h"\n#include <string>\n',
    'src/data/Recordset.cpp': '#include "Recordset.h"\n',
    'src/data/edicao/GradeDados.h': '#pragma once\n#include "Recordset.h"\n',
    'src/data/edicao/GradeDados.cpp': '#include "GradeDados.h"\n',
    'src/data/grade/OrdemGrade.h': '#pragma once\n#include "data/edicao/GradeDados.h"\n#include "Bandeja.h"\n',
    'src/data/grade/OrdemGrade.cpp': '#include "OrdemGrade.h"\n',
    'src/data/gradeggrid/GradeGGrid.h': '#pragma once\n',
    'src/data/gradeggrid/GradeGGrid.cpp': '#include "GradeGGrid.h"\n#include "gGrid.h"\n',
    'src/controls/edit/gMask.h': '#pragma once\n#include "Textos.h"\n',
    'src/controls/edit/gMask.cpp': '#include "gMask.h"\n',
    'src/controls/edit/FonteLista.h': '#pragma once\n',
    'src/controls/edit/FonteListaRecordset.h': '#pragma once\n#include "FonteLista.h"\n#include "Recordset.h"\n',
    'src/controls/grid/gGrid.h': '#pragma once\n#include "gMask.h"\n#include "Dialogos.h"\n',
    'src/controls/grid/gGrid.cpp': '#include "gGrid.h"\n',
    'src/registries/frmSelEquip.h': '#pragma once\n',
    'src/registries/PlanoColeta.h': '#pragma once\n',
    'src/registries/frmSelEquip.cpp': '#include "frmSelEquip.h"\n#include "gGrid.h"\n#include "OrdemGrade.h"\n'
                                      '#include "FonteListaRecordset.h"\n',
    'src/registries/frmEquip.cpp': '#include "frmSelEquip.h"\n',
    'src/devicelink/Quadros.h': '#pragma once\n',
    'src/devicelink/Quadros.cpp': '#include "Quadros.h"\n',
    'src/devicelink/Espera.h': '#pragma once\n',
    'src/devicelink/Espera.cpp': '#include "Espera.h"\n#include "Transporte.h"\n',
    'src/devicelink/Transporte.h': '#pragma once\n',
    'src/devicelink/Transporte.cpp': '#include "Transporte.h"\n#include "SLABCP2110b.h"\n',
    'src/devicelink/SLABCP2110b.h': '#pragma once\n',
    'src/devicelink/MotorModBus.h': '#pragma once\n#include "Espera.h"\n#include "Quadros.h"\n',
    'src/devicelink/MotorModBus.cpp': '#include "MotorModBus.h"\n#include "Transporte.h"\n',
    'src/devicelink/ContextoLink.h': '#pragma once\n#include "MotorModBus.h"\n#include "Transporte.h"\n',
    'src/devicelink/modComm.h': '#pragma once\n#include "ContextoLink.h"\n',
    'src/devicelink/Conexao.cpp': '#include "modComm.h"\n#include "ContextoLinkInterno.h"\n',
    'src/devicelink/ContextoLinkInterno.h': '#pragma once\n#include "ContextoLink.h"\n',
    'src/devicelink/coleta/Registros.h': '#pragma once\n#include "modComm.h"\n',
    'src/devicelink/coleta/Registros.cpp': '#include "Registros.h"\n',
    'src/devicelink/coleta/ColetaPortatil.h': '#pragma once\n',
    'src/devicelink/ui/frmColeta.h': '#pragma once\n',
    'src/devicelink/ui/frmColeta.cpp': '#include "modComm.h"\n#include "coleta/Registros.h"\n#include "PlanoColeta.h"\n',
    'src/charts/desenho/SysGraf.h': '#pragma once\n',
    'src/charts/desenho/SysGraf.cpp': '#include "SysGraf.h"\n',
    'src/charts/dados/MontaGraf.h': '#pragma once\n',
    'src/charts/dados/MontaGraf.cpp': '#include "MontaGraf.h"\n',
    'src/charts/TelaGrafico.h': '#pragma once\n#include "SysGraf.h"\n',
    'src/charts/frmGrafMed.cpp': '#include "TelaGrafico.h"\n#include "MontaGraf.h"\n',
    'src/charts/quali/frmGrafQuali.h': '#pragma once\n#include "SysGraf.h"\n',
    'src/charts/quali/frmGrafQuali.cpp': '#include "frmGrafQuali.h"\n',
    'src/online/frmOnLine.h': '#pragma once\n',
    'src/online/GravacaoPortatil.h': '#pragma once\n',
    'src/online/frmOnLine.cpp': '#include "frmOnLine.h"\n#include "SysGraf.h"\n#include "devicelink/modComm.h"\n',
    'src/reports/motor/Relatorio.h': '#pragma once\n',
    'src/reports/motor/Relatorio.cpp': '#include "Relatorio.h"\n',
    'src/reports/frmRelatorio.h': '#pragma once\n',
    'src/reports/QualidadeEnergia.cpp': '#include "frmGrafQuali.h"\n#include "Relatorio.h"\n#include "MontaGraf.h"\n',
    'src/app/Principal.h': '#pragma once\n',
    'src/app/Principal.cpp': '#include "Principal.h"\n#include "frmOnLine.h"\n#include "frmColeta.h"\n'
                             '#include "gGrid.h"\n',
}
ARVORE.update({f'src/{p}/CMakeLists.txt': lista_cmake(p) for p in BIBLIOTECAS})
# The windows link the widgets library; the collector service (no window) links the device
# link only.
ARVORE['src/shell/desktop/CMakeLists.txt'] += ('add_library(Qt6::Widgets INTERFACE IMPORTED GLOBAL)\n'
                                              'target_link_libraries(quelmar_desktop PUBLIC Qt6::Widgets)\n')
CMAKE_COLETOR = ('add_executable(quelmar-coletor main.cpp)\n'
                 'target_link_libraries(quelmar-coletor PRIVATE quelmar_devicelink)\n')
ARVORE.update({'src/app/coletor/CMakeLists.txt': CMAKE_COLETOR,
               'src/app/coletor/main.cpp': '#include "modComm.h"\nint main() { return 0; }\n'})

CMAKE_REGISTRIES = lista_cmake('registries')
# The data layer with a header the configure writes from Gerado.h.in into its build folder.
CMAKE_DATA_GERADO = (lista_cmake('data') + 'configure_file(Gerado.h.in ${CMAKE_CURRENT_BINARY_DIR}/Gerado.h)\n'
                     'target_include_directories(quelmar_data PRIVATE ${CMAKE_CURRENT_BINARY_DIR})\n')

# A precompiled header built once by a target outside src/ (defined before src/) and reused
# by a library, as cmake/Quelmar.cmake does; {} adds headers to it.
PCH_COMPARTILHADO = ('add_library(quelmar_pch OBJECT EXCLUDE_FROM_ALL pch.cpp)\n'
                     'target_precompile_headers(quelmar_pch PRIVATE ${{PROJECT_SOURCE_DIR}}/src/pch.h{})\n')
REUSA_PCH = 'set_target_properties(quelmar_registries PROPERTIES PRECOMPILE_HEADERS_REUSE_FROM quelmar_pch)\n'

# name, expected status, {file: its text, or None for a file of the tree left out}, text
# the output must hold
CASOS = [
    ('clean tree', 0, {}, 'check-camadas: ok'),
    # Includes, resolved through each compilation's own include paths.
    ('data includes the app', 1,
     {'src/data/Banco.cpp': '#include "Recordset.h"\n#include "app/Principal.h"\n'}, 'src/data/Banco.cpp:2:'),
    ('data includes the app by a relative path', 1,
     {'src/data/Banco.cpp': '\n\n#include "../app/Principal.h"\n'}, 'src/data/Banco.cpp:3:'),
    ('shell includes data', 1, {'src/shell/Sistema.cpp': '#include "data/Recordset.h"\n'}, 'src/shell/Sistema.cpp:1:'),
    ('platform includes shell', 1, {'src/platform/Caminhos.cpp': '#include <shell/Textos.h>\n'},
     'src/platform/Caminhos.cpp:1:'),
    ('record editing includes the grid tools', 1,
     {'src/data/edicao/CicloVida.cpp': '#include "data/grade/OrdemGrade.h"\n'}, 'src/data/edicao/CicloVida.cpp:1:'),
    ('grid tools include the grid control', 1,
     {'src/data/grade/GradeTabela.cpp': '#include "OrdemGrade.h"\n#include "controls/grid/gGrid.h"\n'},
     'src/data/grade/GradeTabela.cpp:2:'),
    ('a subsystem includes the app', 1, {'src/registries/frmEquip.cpp': '#include "app/Principal.h"\n'},
     'src/registries/frmEquip.cpp:1:'),
    # An include whose header the file does not name, or names in another way of writing.
    ('an include of a macro', 1,
     {'src/registries/frmEquip.cpp': '#include "frmSelEquip.h"\n#define TELA "app/Principal.h"\n#include TELA\n'},
     'src/registries/frmEquip.cpp:3: an #include of a macro (TELA)'),
    ('an include of a macro that names an allowed header', 1,
     {'src/registries/frmEquip.cpp': '#define PROPRIO "frmSelEquip.h"\n#include PROPRIO\n'},
     'src/registries/frmEquip.cpp:2: an #include of a macro'),
    ('an include continued on the next line', 1,
     {'src/registries/frmEquip.cpp': '#include "frmSelEquip.h"\n#  include \\\n  "app/Principal.h"\n'},
     'src/registries/frmEquip.cpp:2: upward include'),
    ('an include_next', 1, {'src/registries/frmEquip.cpp': '#include_next <app/Principal.h>\n'},
     'src/registries/frmEquip.cpp:1: upward include'),
    ('an include spelt with the digraph', 1, {'src/registries/frmEquip.cpp': '%:include "app/Principal.h"\n'},
     'src/registries/frmEquip.cpp:1: upward include'),
    ('includes in comments and strings count for nothing', 0,
     {'src/registries/frmEquip.cpp': '#include "frmSelEquip.h"\n// #include "app/Principal.h"\n'
                                     '/* #include "app/Principal.h" */\nconst char* s = "/*";\n'
                                     'const char* r = R"(\n#include "app/Principal.h"\n)";\n'},
     None),
    ('a subsystem includes one not in the list', 1,
     {'src/registries/frmConMed.cpp': '#include "online/frmOnLine.h"\n'}, 'src/registries/frmConMed.cpp:1:'),
    ('an allowed subsystem folder, a header it does not list', 1,
     {'src/online/frmPainel.cpp': '#include "charts/TelaGrafico.h"\n'}, 'src/online/frmPainel.cpp:1:'),
    ('the device link under a device folder', 0, {'src/online/CicloOnLine.cpp': '#include "coleta/Registros.h"\n'},
     None),
    # A window of another subsystem is opened through the window registry, never included;
    # the quality report draws the picture of its own folder, not a chart window.
    ('the collection includes the plan window', 1,
     {'src/devicelink/ui/frmColeta.cpp': '#include "modComm.h"\n#include "frmSelEquip.h"\n'},
     'src/devicelink/ui/frmColeta.cpp:2:'),
    ('a chart window includes a report window', 1,
     {'src/charts/frmGrafMed.cpp': '#include "TelaGrafico.h"\n#include "reports/frmRelatorio.h"\n'},
     'src/charts/frmGrafMed.cpp:2:'),
    ('the report includes a chart window', 1,
     {'src/reports/frmRelatorio.cpp': '#include "charts/TelaGrafico.h"\n'}, 'src/reports/frmRelatorio.cpp:1:'),
    ('the quality picture includes a chart window', 1,
     {'src/charts/quali/frmGrafQuali.cpp': '#include "charts/TelaGrafico.h"\n'},
     'src/charts/quali/frmGrafQuali.cpp:1:'),
    ('the device link includes its windows', 1,
     {'src/devicelink/Conexao.cpp': '#include "modComm.h"\n#include "ui/frmColeta.h"\n'},
     'src/devicelink/Conexao.cpp:2:'),
    ('a deliverable reaches the database', 1, {'src/controls/edit/gMask.cpp': '#include "data/Recordset.h"\n'},
     'src/controls/edit/gMask.cpp:1:'),
    ('the edit control includes the grid control', 1,
     {'src/controls/edit/Mascara.cpp': '#include "controls/grid/gGrid.h"\n'}, 'src/controls/edit/Mascara.cpp:1:'),
    ('a folder outside the order', 1,
     {'src/novo/CMakeLists.txt': 'add_library(quelmar_novo STATIC Coisa.cpp)\n'
                                 'target_link_libraries(quelmar_novo PRIVATE quelmar_shell)\n',
      'src/novo/Coisa.cpp': '#include "Textos.h"\n'}, 'src/novo/Coisa.cpp:1:'),
    ('the shared precompiled header includes a header of src/', 1,
     {'src/pch.h': '#include <vector>\n#include "app/Principal.h"\n',
      'src/registries/CMakeLists.txt': CMAKE_REGISTRIES
      + 'target_precompile_headers(quelmar_registries PRIVATE ${PROJECT_SOURCE_DIR}/src/pch.h)\n'},
     'src/pch.h:2:'),
    # Inside the device link: the engine and the carriers stand below the link.
    ('the engine includes the link', 1,
     {'src/devicelink/MotorModBus.cpp': '#include "MotorModBus.h"\n#include "ContextoLink.h"\n'},
     'src/devicelink/MotorModBus.cpp:2:'),
    ("the engine's header includes the link", 1,
     {'src/devicelink/MotorModBus.h': '#pragma once\n#include "Espera.h"\n#include "modComm.h"\n'},
     'src/devicelink/MotorModBus.h:3:'),
    ('a carrier includes the link', 1,
     {'src/devicelink/Transporte.cpp': '#include "Transporte.h"\n#include "modComm.h"\n'},
     'src/devicelink/Transporte.cpp:2:'),
    ('a carrier includes the collection', 1,
     {'src/devicelink/Quadros.cpp': '#include "Quadros.h"\n#include "coleta/Registros.h"\n'},
     'src/devicelink/Quadros.cpp:2:'),
    ('a carrier includes the engine', 1,
     {'src/devicelink/Espera.cpp': '#include "Espera.h"\n#include "MotorModBus.h"\n'}, 'src/devicelink/Espera.cpp:2:'),
    # A call into the link through a declaration of the engine's own: no include shows it;
    # on the built tree the symbols of the engine's file compiled on its own do, in a unity
    # batch as well.
    ('the engine calls the link through its own declaration', 1,
     {'src/devicelink/MotorModBus.cpp': '#include "MotorModBus.h"\n#include "Transporte.h"\n'
                                        'void Conectar(int porta);\nvoid Pede() { Conectar(1); }\n',
      'src/devicelink/Conexao.cpp': '#include "modComm.h"\n#include "ContextoLinkInterno.h"\nvoid Conectar(int) {}\n'},
     'src/devicelink/MotorModBus.cpp:3: the ModBus engine of src/devicelink call Conectar(int) of the link', True),
    ('a carrier in a unity batch calls the collection through its own declaration', 1,
     {'src/devicelink/CMakeLists.txt': lista_cmake('devicelink')
      + 'set_target_properties(quelmar_devicelink PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 0)\n',
      'src/devicelink/Quadros.cpp': '#include "Quadros.h"\nint Registros();\nint Quadro() { return Registros(); }\n',
      'src/devicelink/coleta/Registros.cpp': '#include "Registros.h"\nint Registros() { return 0; }\n'},
     'src/devicelink/Quadros.cpp:2: the carriers of src/devicelink call Registros() of the link', True),
    # Links, as CMake resolves them.
    ('the report links the chart windows', 1,
     {'src/reports/CMakeLists.txt': 'add_library(quelmar_reports STATIC QualidadeEnergia.cpp)\n'
                                    'target_link_libraries(quelmar_reports PUBLIC quelmar_reports_motor\n'
                                    '  quelmar_charts_quali quelmar_charts_dados quelmar_charts)\n'},
     'src/reports/CMakeLists.txt:2: quelmar_reports links quelmar_charts:'),
    ('the report links the quality picture', 0,
     {'src/reports/CMakeLists.txt': 'add_library(quelmar_reports STATIC QualidadeEnergia.cpp)\n'
                                    'target_link_libraries(quelmar_reports PUBLIC quelmar_reports_motor\n'
                                    '  quelmar_charts_quali quelmar_charts_dados)\n'}, None),
    ('the quality picture links the chart screens', 1,
     {'src/charts/quali/CMakeLists.txt': 'add_library(quelmar_charts_quali STATIC frmGrafQuali.cpp)\n'
                                         'target_link_libraries(quelmar_charts_quali PUBLIC quelmar_charts)\n'},
     'src/charts/quali/CMakeLists.txt:2: quelmar_charts_quali links quelmar_charts:'),
    ('a subsystem links the app', 1,
     {'src/charts/CMakeLists.txt': 'add_library(quelmar_charts STATIC frmGrafMed.cpp)\n'
                                   'target_include_directories(quelmar_charts PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})\n'
                                   'target_link_libraries(quelmar_charts PUBLIC quelmar_charts_desenho quelmar_app)\n'},
     'src/charts/CMakeLists.txt:N: quelmar_charts links quelmar_app:'),
    ('a link through a variable', 1,
     {'CMakeLists.txt': TOPO.replace('add_subdirectory', 'set(QUELMAR_PROGRAMA quelmar_app)\nadd_subdirectory'),
      'src/registries/CMakeLists.txt': CMAKE_REGISTRIES
      + 'target_link_libraries(quelmar_registries PRIVATE ${QUELMAR_PROGRAMA})\n'},
     'src/registries/CMakeLists.txt:N: quelmar_registries links quelmar_app:'),
    ('a link through a generator expression', 1,
     {'src/reports/CMakeLists.txt': lista_cmake('reports')
      + 'target_link_libraries(quelmar_reports PRIVATE $<$<BOOL:1>:quelmar_charts>)\n'},
     'src/reports/CMakeLists.txt:5: quelmar_reports links quelmar_charts:'),
    # Links as written: a configuration other than the one configured, a library's file
    # instead of its target, each counts as the link it makes.
    ('a link in one configuration only', 1,
     {'src/reports/CMakeLists.txt': lista_cmake('reports')
      + 'target_link_libraries(quelmar_reports PRIVATE $<$<CONFIG:Debug>:quelmar_charts>)\n'},
     'src/reports/CMakeLists.txt:N: quelmar_reports links quelmar_charts:'),
    ('an allowed link in one configuration only', 0,
     {'src/reports/CMakeLists.txt': lista_cmake('reports')
      + 'target_link_libraries(quelmar_reports PRIVATE $<$<CONFIG:Debug>:quelmar_charts_quali>)\n'}, None),
    ('a link in one configuration only, through an imported library of the folder', 1,
     {'src/registries/CMakeLists.txt': CMAKE_REGISTRIES
      + 'add_library(Extras::extras INTERFACE IMPORTED)\n'
        'set_target_properties(Extras::extras PROPERTIES INTERFACE_LINK_LIBRARIES $<$<CONFIG:Release>:quelmar_app>)\n'
        'target_link_libraries(quelmar_registries PRIVATE Extras::extras)\n'},
     'src/registries/CMakeLists.txt:N: quelmar_registries links quelmar_app:'),
    ("a link to a library's file", 1,
     {'src/reports/CMakeLists.txt': lista_cmake('reports')
      + 'target_link_libraries(quelmar_reports PRIVATE $<TARGET_FILE:quelmar_charts>)\n'},
     'src/reports/CMakeLists.txt:N: quelmar_reports links quelmar_charts:'),
    ("a link to a library's file by its path", 1,
     {'src/online/CMakeLists.txt': lista_cmake('online')
      + 'target_link_libraries(quelmar_online PRIVATE ${CMAKE_BINARY_DIR}/src/app/libquelmar_app.a)\n'},
     'src/online/CMakeLists.txt:N: quelmar_online links quelmar_app:'),
    ("a library's objects among the sources", 1,
     {'src/online/CMakeLists.txt': lista_cmake('online')
      + 'target_sources(quelmar_online PRIVATE $<TARGET_OBJECTS:quelmar_registries>)\n'},
     'src/online/CMakeLists.txt:N: quelmar_online links quelmar_registries:'),
    ('a link through an INTERFACE library', 1,
     {'CMakeLists.txt': TOPO + 'add_library(quelmar_telas INTERFACE)\n'
                               'target_link_libraries(quelmar_telas INTERFACE quelmar_charts)\n',
      'src/reports/CMakeLists.txt': lista_cmake('reports')
      + 'target_link_libraries(quelmar_reports PUBLIC quelmar_telas)\n'},
     'src/reports/CMakeLists.txt:5: quelmar_reports links quelmar_charts:'),
    ('a link through an imported library', 1,
     {'src/registries/CMakeLists.txt': CMAKE_REGISTRIES
      + 'add_library(Extras::extras INTERFACE IMPORTED)\n'
        'set_target_properties(Extras::extras PROPERTIES INTERFACE_LINK_LIBRARIES quelmar_app)\n'
        'target_link_libraries(quelmar_registries PRIVATE Extras::extras)\n'},
     'src/registries/CMakeLists.txt:N: quelmar_registries links quelmar_app:'),
    ('a link through an alias', 1,
     {'src/app/CMakeLists.txt': lista_cmake('app') + 'add_library(Quelmar::app ALIAS quelmar_app)\n',
      'src/online/CMakeLists.txt': lista_cmake('online')
      + 'target_link_libraries(quelmar_online PRIVATE Quelmar::app)\n'},
     'src/online/CMakeLists.txt:N: quelmar_online links quelmar_app:'),
    ('the data layer links a control library', 1,
     {'src/data/grade/CMakeLists.txt': lista_cmake('data/grade')
      + '# grid tools\ntarget_link_libraries(quelmar_grade PUBLIC Tarrow)\n'},
     'src/data/grade/CMakeLists.txt:6: quelmar_grade links Tarrow:'),
    ('the data layer links a subsystem', 1,
     {'src/data/CMakeLists.txt': 'add_library(quelmar_data STATIC Recordset.cpp)\n'
                                 'target_link_libraries(quelmar_data PUBLIC\n  quelmar_shell quelmar_registries)\n'},
     'src/data/CMakeLists.txt:N: quelmar_data links quelmar_registries:'),
    ('a subsystem links one not in the list', 1,
     {'src/online/CMakeLists.txt': lista_cmake('online')
      + 'target_link_libraries(quelmar_online PUBLIC quelmar_registries)\n'},
     'quelmar_online links quelmar_registries:'),
    ('a deliverable links the database', 1,
     {'src/controls/edit/CMakeLists.txt': lista_cmake('controls/edit')
      + 'target_link_libraries(Fennick PRIVATE quelmar_devicelink)\n'},
     'src/controls/edit/CMakeLists.txt:5: Fennick links quelmar_devicelink:'),
    # Include paths, as the compilations get them.
    ('a widened include path', 1,
     {'src/registries/CMakeLists.txt': CMAKE_REGISTRIES
      + 'target_include_directories(quelmar_registries PRIVATE ${CMAKE_SOURCE_DIR}/src/app)\n',
      'src/registries/frmEquip.cpp': '#include "frmSelEquip.h"\n#include "Principal.h"\n'},
     'src/registries/CMakeLists.txt:5: quelmar_registries compiles with the include path src/app:'),
    ('a widened include path: the include through it', 1,
     {'src/registries/CMakeLists.txt': CMAKE_REGISTRIES
      + 'target_include_directories(quelmar_registries PRIVATE ${CMAKE_SOURCE_DIR}/src/app)\n',
      'src/registries/frmEquip.cpp': '#include "frmSelEquip.h"\n#include "Principal.h"\n'},
     'src/registries/frmEquip.cpp:2: upward include from subsystems into app'),
    ('a subsystem takes the app folder through its compile options', 1,
     {'src/online/CMakeLists.txt': lista_cmake('online')
      + 'target_compile_options(quelmar_online PRIVATE -I${PROJECT_SOURCE_DIR}/src/app)\n'},
     'quelmar_online compiles with the include path src/app:'),
    ('an include path outside src/', 1,
     {'src/registries/CMakeLists.txt': CMAKE_REGISTRIES
      + 'target_include_directories(quelmar_registries PRIVATE ${PROJECT_SOURCE_DIR})\n'},
     'src/registries/CMakeLists.txt:5: quelmar_registries compiles with the include path ., outside src/'),
    ('a header forced on the command line', 1,
     {'src/registries/CMakeLists.txt': CMAKE_REGISTRIES
      + 'target_compile_options(quelmar_registries PRIVATE -include ${PROJECT_SOURCE_DIR}/src/app/Principal.h)\n'},
     'quelmar_registries compiles with -include src/app/Principal.h'),
    # Files the build writes are compiled as much as the tree's own: a source written into
    # the build folder, and what a shared precompiled header that a target reuses holds.
    ('a source written into the build folder includes the app', 1,
     {'src/registries/CMakeLists.txt': CMAKE_REGISTRIES
      + 'file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/Gerado.cpp "#include \\"frmSelEquip.h\\"\\n#include \\"app/Principal.h\\"\\n")\n'
        'target_sources(quelmar_registries PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/Gerado.cpp)\n'},
     'Gerado.cpp, whose line 2 includes src/app/Principal.h: upward include from subsystems into app'),
    ('a source written into the build folder under a name of the build\'s own', 1,
     {'src/registries/CMakeLists.txt': CMAKE_REGISTRIES
      + 'file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/moc_Gerado.cpp "#include \\"app/Principal.h\\"\\n")\n'
        'target_sources(quelmar_registries PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/moc_Gerado.cpp)\n'},
     'moc_Gerado.cpp, whose line 1 includes src/app/Principal.h: upward include'),
    ('a source written into the build folder that includes its own folder', 0,
     {'src/registries/CMakeLists.txt': CMAKE_REGISTRIES
      + 'file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/Gerado.cpp "#include \\"frmSelEquip.h\\"\\n")\n'
        'target_sources(quelmar_registries PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/Gerado.cpp)\n'}, None),
    ('the shared precompiled header target given a header of the app', 1,
     {'CMakeLists.txt': TOPO.replace('add_subdirectory', PCH_COMPARTILHADO.format(' ${PROJECT_SOURCE_DIR}/src/app/Principal.h') + 'add_subdirectory'),
      'pch.cpp': '\n',
      'src/registries/CMakeLists.txt': CMAKE_REGISTRIES + REUSA_PCH},
     'cmake_pch.hxx, whose line N includes src/app/Principal.h: upward include from subsystems into app'),
    ('the shared precompiled header target as it stands, reused', 0,
     {'CMakeLists.txt': TOPO.replace('add_subdirectory', PCH_COMPARTILHADO.format('') + 'add_subdirectory'), 'pch.cpp': '\n',
      'src/registries/CMakeLists.txt': CMAKE_REGISTRIES + REUSA_PCH}, None),
    # Headers the configure writes into the build folder are read as part of the file of
    # src/ that includes them.
    ('a header written by the configure includes the app', 1,
     {'src/data/CMakeLists.txt': CMAKE_DATA_GERADO, 'src/data/Gerado.h.in': '#pragma once\n#include "app/Principal.h"\n',
      'src/data/Banco.cpp': '#include "Recordset.h"\n#include "Gerado.h"\n'},
     'src/data/Banco.cpp:2: upward include from data into app (src/app/Principal.h, through '),
    ('a header written by the configure includes the app through another one', 1,
     {'src/data/CMakeLists.txt': CMAKE_DATA_GERADO + 'configure_file(Outro.h.in ${CMAKE_CURRENT_BINARY_DIR}/Outro.h)\n',
      'src/data/Gerado.h.in': '#pragma once\n#include "Outro.h"\n', 'src/data/Outro.h.in': '#include "app/Principal.h"\n',
      'src/data/Banco.cpp': '\n#include "Gerado.h"\n'},
     'src/data/Banco.cpp:2: upward include from data into app (src/app/Principal.h, through '),
    ('a header written by the configure includes its own folder', 0,
     {'src/data/CMakeLists.txt': CMAKE_DATA_GERADO, 'src/data/Gerado.h.in': '#pragma once\n#include "Recordset.h"\n',
      'src/data/Banco.cpp': '#include "Gerado.h"\n'}, None),
    ('a header written by the configure includes a macro', 1,
     {'src/data/CMakeLists.txt': CMAKE_DATA_GERADO, 'src/data/Gerado.h.in': '#define H "app/Principal.h"\n#include H\n',
      'src/data/Banco.cpp': '#include "Gerado.h"\n'}, 'src/data/Banco.cpp:1: an #include of a macro (H, through '),
    ('the engine includes the link through a header written by the configure', 1,
     {'src/devicelink/CMakeLists.txt': lista_cmake('devicelink')
      + 'configure_file(Gerado.h.in ${CMAKE_CURRENT_BINARY_DIR}/Gerado.h)\n'
        'target_include_directories(quelmar_devicelink PRIVATE ${CMAKE_CURRENT_BINARY_DIR})\n',
      'src/devicelink/Gerado.h.in': '#pragma once\n#include "modComm.h"\n',
      'src/devicelink/MotorModBus.cpp': '#include "MotorModBus.h"\n#include "Gerado.h"\n'},
     'src/devicelink/MotorModBus.cpp:2: the ModBus engine of src/devicelink include modComm.h of the link'),
    # A source compiled into two libraries: the second takes the code without the link.
    ('one source compiled into two libraries', 1,
     {'src/online/CMakeLists.txt': lista_cmake('online')
      + 'target_sources(quelmar_online PRIVATE ${PROJECT_SOURCE_DIR}/src/charts/desenho/SysGraf.cpp)\n'},
     'src/online/CMakeLists.txt:5: quelmar_online compiles src/charts/desenho/SysGraf.cpp, '
     'which quelmar_charts_desenho compiles'),
    ('a target compiles a source of the app', 1,
     {'src/registries/CMakeLists.txt': CMAKE_REGISTRIES
      + 'target_sources(quelmar_registries PRIVATE ${PROJECT_SOURCE_DIR}/src/app/Principal.cpp)\n'},
     'quelmar_registries compiles src/app/Principal.cpp'),
    # Header names: an include names one file whichever include paths reach it.
    ('two headers share a name', 1,
     {'src/controls/edit/Layout.h': '#pragma once\n', 'src/reports/motor/Layout.h': '#pragma once\n'},
     'src/reports/motor/Layout.h:1: the header name Layout.h is also src/controls/edit/Layout.h'),
    ('two headers share a name but for letter case', 1,
     {'src/online/Instantaneo.h': '#pragma once\n', 'src/reports/motor/instantaneo.h': '#pragma once\n'},
     'src/online/Instantaneo.h:1: the header name Instantaneo.h is also src/reports/motor/instantaneo.h'),
    ('a header and a source of another folder share a name', 0,
     {'src/online/Instantaneo.h': '#pragma once\n', 'src/reports/motor/Instantaneo.cpp': '#include "Relatorio.h"\n'},
     None),
]


# Every way GCC takes an include folder (joined and separate, long and short, through the
# prefix, the sysroot, the preprocessor's own options and a response file), given to a
# subsystem as a compile option: each makes the app's folder one its includes reach.
APP = '${PROJECT_SOURCE_DIR}/src/app'
SRC = '${PROJECT_SOURCE_DIR}/src/'
RSP = ('file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/opcoes.rsp "-I' + APP + '\\n")\n'
       'target_compile_options(quelmar_registries PRIVATE @${CMAKE_CURRENT_BINARY_DIR}/opcoes.rsp)\n')
OPCOES_DE_PASTA = [
    ('-I DIR', f'"SHELL:-I {APP}"'),
    ('--include-directory=DIR', f'--include-directory={APP}'),
    ('--include-directory DIR', f'"SHELL:--include-directory {APP}"'),
    ('-iquoteDIR', f'-iquote{APP}'),
    ('-iquote DIR', f'"SHELL:-iquote {APP}"'),
    ('-isystemDIR', f'-isystem{APP}'),
    ('-idirafterDIR', f'-idirafter{APP}'),
    ('-idirafter DIR', f'"SHELL:-idirafter {APP}"'),
    ('--include-directory-after=DIR', f'--include-directory-after={APP}'),
    ('--include-directory-after DIR', f'"SHELL:--include-directory-after {APP}"'),
    ('-iprefix P -iwithprefix DIR', f'"SHELL:-iprefix {SRC} -iwithprefix app"'),
    ('-iprefixP -iwithprefixbeforeDIR', f'-iprefix{SRC} -iwithprefixbeforeapp'),
    ('--include-prefix=P --include-with-prefix=DIR', f'--include-prefix={SRC} --include-with-prefix=app'),
    ('--include-prefix P --include-with-prefix-after DIR',
     f'"SHELL:--include-prefix {SRC} --include-with-prefix-after app"'),
    ('-iprefix P --include-with-prefix-before=DIR', f'"SHELL:-iprefix {SRC}" --include-with-prefix-before=app'),
    ('--sysroot=R -I=DIR', '--sysroot=${PROJECT_SOURCE_DIR} -I=/src/app'),
    ('-isysroot R -iquote =DIR', '"SHELL:-isysroot ${PROJECT_SOURCE_DIR} -iquote =/src/app"'),
    ('-I DIR before the barrier -I-', f'"SHELL:-I{APP} -I-"'),
    ('-Wp,-I,DIR', f'-Wp,-I,{APP}'),
    ('-Xpreprocessor -IDIR', f'"SHELL:-Xpreprocessor -I{APP}"'),
]
CASOS += [(f'the app folder given as {nome}', 1,
           {'src/registries/CMakeLists.txt': CMAKE_REGISTRIES + f'target_compile_options(quelmar_registries PRIVATE {opcao})\n',
            'src/registries/frmEquip.cpp': '#include "frmSelEquip.h"\n#include "Principal.h"\n'},
           'src/registries/frmEquip.cpp:2: upward include from subsystems into app')
          for nome, opcao in OPCOES_DE_PASTA]
CASOS += [
    ('the app folder given in a response file', 1,
     {'src/registries/CMakeLists.txt': CMAKE_REGISTRIES + RSP,
      'src/registries/frmEquip.cpp': '#include "frmSelEquip.h"\n#include "Principal.h"\n'},
     'src/registries/frmEquip.cpp:2: upward include from subsystems into app'),
    ('the app folder given as --include-directory=DIR: the include path', 1,
     {'src/registries/CMakeLists.txt': CMAKE_REGISTRIES
      + f'target_compile_options(quelmar_registries PRIVATE --include-directory={APP})\n'},
     'quelmar_registries compiles with the include path src/app:'),
    ('its own folder given as --include-directory=DIR', 0,
     {'src/registries/CMakeLists.txt': CMAKE_REGISTRIES
      + 'target_compile_options(quelmar_registries PRIVATE --include-directory=${CMAKE_CURRENT_SOURCE_DIR})\n'}, None),
]

# Every way GCC takes a file read before the source: what it includes, the target
# compiles.
OPCOES_DE_ARQUIVO = [
    ('-imacros FILE', f'"SHELL:-imacros {APP}/Principal.h"', '-imacros'),
    ('-imacrosFILE', f'-imacros{APP}/Principal.h', '-imacros'),
    ('--imacros=FILE', f'--imacros={APP}/Principal.h', '-imacros'),
    ('--imacros FILE', f'"SHELL:--imacros {APP}/Principal.h"', '-imacros'),
    ('-Wp,-imacros,FILE', f'-Wp,-imacros,{APP}/Principal.h', '-imacros'),
    ('--include=FILE', f'--include={APP}/Principal.h', '-include'),
    ('--include FILE', f'"SHELL:--include {APP}/Principal.h"', '-include'),
    ('-include FILE found along the include paths', '"SHELL:-include app/Principal.h"', '-include'),
]
CASOS += [(f'a header of the app read first by {nome}', 1,
           {'src/registries/CMakeLists.txt': CMAKE_REGISTRIES + f'target_compile_options(quelmar_registries PRIVATE {opcao})\n'},
           f'quelmar_registries compiles with {como} src/app/Principal.h: upward include')
          for nome, opcao, como in OPCOES_DE_ARQUIVO]
CASOS += [
    ('-imacros of a file of the build folder that includes the app', 1,
     {'src/registries/CMakeLists.txt': CMAKE_REGISTRIES
      + 'file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/Macros.h "#include \\"app/Principal.h\\"\\n")\n'
        'target_compile_options(quelmar_registries PRIVATE "SHELL:-imacros ${CMAKE_CURRENT_BINARY_DIR}/Macros.h")\n'},
     'Macros.h, whose line 1 includes src/app/Principal.h: upward include from subsystems into app'),
]

# The collector service links no widgets or GUI library, by whatever path.
CASOS += [
    ('the collector links a window library', 1,
     {'src/app/coletor/CMakeLists.txt': CMAKE_COLETOR + 'target_link_libraries(quelmar-coletor PRIVATE quelmar_desktop)\n'},
     'src/app/coletor/CMakeLists.txt:N: quelmar-coletor links Qt6::Widgets, a library of windows '
     '(through quelmar-coletor -> quelmar_desktop -> Qt6::Widgets)'),
    ('the data layer under the collector links the widgets library', 1,
     {'src/data/CMakeLists.txt': lista_cmake('data') + 'target_link_libraries(quelmar_data PUBLIC Qt6::Widgets)\n'},
     'quelmar-coletor links Qt6::Widgets, a library of windows (through quelmar-coletor -> quelmar_devicelink '
     '-> quelmar_data -> Qt6::Widgets)'),
    ("the collector links the GUI library's file in one configuration only", 1,
     {'src/app/coletor/CMakeLists.txt': CMAKE_COLETOR
      + 'target_link_libraries(quelmar-coletor PRIVATE $<$<CONFIG:Debug>:/usr/lib/libQt6Gui.so.6>)\n'},
     'quelmar-coletor links libQt6Gui, a library of windows (named by quelmar-coletor:'),
    ('a library under the collector names the widgets library in one configuration only', 1,
     {'src/devicelink/CMakeLists.txt': lista_cmake('devicelink')
      + 'target_link_libraries(quelmar_devicelink PRIVATE $<$<CONFIG:Debug>:Qt6::Widgets>)\n'},
     'quelmar-coletor links Qt6::Widgets, a library of windows (named by quelmar_devicelink:'),
    ('a window library beside the collector', 0,
     {'src/devicelink/ui/CMakeLists.txt': lista_cmake('devicelink/ui')
      + 'target_link_libraries(quelmar_devicelink_ui PUBLIC Qt6::Widgets)\n'}, None),
]

# What the check once missed, one row each: a header the build (not the configure) writes
# that includes upward, read by a check run before the build; an include folder handed to
# the compiler in the environment its launcher sets; a GUI library written as -l after a
# space in a link line; a window including the link's internal header.
CMAKE_DATA_FEITO = (lista_cmake('data')
                    + 'add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/Feito.h\n'
                      '  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/Feito.h.in ${CMAKE_CURRENT_BINARY_DIR}/Feito.h\n'
                      '  DEPENDS Feito.h.in)\n'
                      'target_sources(quelmar_data PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/Feito.h)\n'
                      'target_include_directories(quelmar_data PRIVATE ${CMAKE_CURRENT_BINARY_DIR})\n')
CASOS += [
    ('a header written by the build includes the app', 1,
     {'src/data/CMakeLists.txt': CMAKE_DATA_FEITO, 'src/data/Feito.h.in': '#pragma once\n#include "app/Principal.h"\n',
      'src/data/Banco.cpp': '#include "Recordset.h"\n#include "Feito.h"\n'},
     'src/data/Banco.cpp:2: an #include of Feito.h, which the build writes'),
    ('the app folder given in the environment of the compiler launcher', 1,
     {'src/registries/CMakeLists.txt': CMAKE_REGISTRIES
      + f'set_target_properties(quelmar_registries PROPERTIES CXX_COMPILER_LAUNCHER "env;CPLUS_INCLUDE_PATH={APP}")\n'},
     'quelmar_registries compiles through a launcher that sets CPLUS_INCLUDE_PATH='),
    ('the collector links the GUI library by -l after a space', 1,
     {'src/app/coletor/CMakeLists.txt': CMAKE_COLETOR
      + 'target_link_libraries(quelmar-coletor PRIVATE "-Wl,--no-as-needed -lQt6Gui")\n'},
     'quelmar-coletor links -lQt6Gui, a library of windows'),
    ("a window includes the link's internal header", 1,
     {'src/devicelink/ui/frmColeta.cpp': '#include "modComm.h"\n#include "ContextoLinkInterno.h"\n'},
     'src/devicelink/ui/frmColeta.cpp:2: ContextoLinkInterno.h is private to the files of src/devicelink'),
]


def escreve(raiz, arquivos):
    shutil.rmtree(raiz, ignore_errors=True)
    for caminho, texto in arquivos.items():
        if texto is None:
            continue
        destino = os.path.join(raiz, caminho)
        os.makedirs(os.path.dirname(destino), exist_ok=True)
        with open(destino, 'w') as f:
            f.write(texto)


def roda(script, *argumentos):
    r = subprocess.run([sys.executable, script, *argumentos], stdout=subprocess.PIPE,
                       stderr=subprocess.STDOUT, text=True)
    return r.returncode, r.stdout


def julga(nome, esperado, status, saida, mostra=None):
    """The report line of a case: "ok" or why it failed, with the check's output."""
    erro = None
    if status != esperado:
        erro = f'status {status}, expected {esperado}'
    # ":N:" and "line N" stand for any line number (CMake names the target's definition for
    # a link that closes a cycle, the link's own line otherwise; CMake writes the lines of a
    # precompiled header's stub).
    elif mostra and not re.search(re.escape(mostra).replace(':N:', r':\d+:').replace(r'line\ N\ ', r'line\ \d+\ '), saida):
        erro = f"the output does not hold '{mostra}'"
    if erro is None:
        return f'ok   {nome}\n', True
    return f'FAIL {nome}: {erro}\n' + ''.join('    ' + l + '\n' for l in saida.splitlines()), False


def main():
    script, repositorio, argumentos_repositorio = sys.argv[1], sys.argv[2], sys.argv[3:]
    tmp = tempfile.mkdtemp(prefix='test-camadas.')
    pastas = queue.SimpleQueue()
    trabalhadores = min(4, len(os.sched_getaffinity(0)))
    for i in range(trabalhadores):
        pastas.put(os.path.join(tmp, str(i)))

    def caso(nome, esperado, arquivos, mostra, construida=False):
        # Each worker keeps its build folder from case to case: the tree is written anew at
        # the same place and configured again, so only its first case detects the compiler.
        # A case of the built tree is checked once configured, its link built, and again.
        p = pastas.get()
        try:
            arvore, build = os.path.join(p, 't'), os.path.join(p, 'b')
            escreve(arvore, {**ARVORE, **arquivos})
            if construida:
                shutil.rmtree(build, ignore_errors=True)
            status, saida = roda(script, '--build', build, arvore)
            if construida:
                r = subprocess.run(['cmake', '--build', build, '--target', 'quelmar_devicelink', '-j', '2'],
                                   stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
                if r.returncode != 0:
                    return julga(nome, 0, r.returncode, r.stdout)
                status, saida = roda(script, '--build', build, arvore)
            if construida:
                shutil.rmtree(build, ignore_errors=True)
        finally:
            pastas.put(p)
        return julga(nome, esperado, status, saida, mostra)

    def repositorio_inteiro():
        # This repository as it stands, configured afresh.
        return julga('this repository', 0, *roda(script, repositorio, '--', *argumentos_repositorio))

    try:
        with concurrent.futures.ThreadPoolExecutor(trabalhadores) as pool:
            resultados = [pool.submit(repositorio_inteiro)] + [pool.submit(caso, *c) for c in CASOS]
            resultados = [r.result() for r in resultados]
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    for texto, _ in resultados[1:] + resultados[:1]:
        print(texto, end='')
    return 0 if all(bom for _, bom in resultados) else 1


if __name__ == '__main__':
    sys.exit(main())
