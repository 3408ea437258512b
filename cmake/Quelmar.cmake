# Helpers shared by every folder of the build.

set(QUELMAR_AVISOS -Wall -Wextra -Wno-unused-parameter -Winvalid-pch)
# Every target compiles with -pthread, the flag of threaded code. The libraries whose
# pkg-config flags carry it (glib, under libgcab) then compile with the definitions of the
# shared precompiled headers, which serve them too: a header precompiled without _REENTRANT
# is refused where it is defined.
add_compile_options(-pthread)

# A warning in our own code fails the build when QUELMAR_WERROR is on (CI turns it on:
# scripts/setup.sh with CI set). Off otherwise: a newer compiler than Debian 12's may warn
# where this one does not, and that must not stop the README's commands on a developer's
# machine. The headers of other libraries come in as system headers and never count.
option(QUELMAR_WERROR "Turn the warnings of our own code into errors" OFF)
# The top folders whose targets build with -Werror when it is on.
set(QUELMAR_WERROR_PASTAS src tests bench packaging)

# -Werror for a target of the top folder pasta, when that folder's targets take it: the
# shared precompiled headers, made in the top folder for the kinds of target of another.
function(_quelmar_erros target pasta)
  if(QUELMAR_WERROR AND pasta IN_LIST QUELMAR_WERROR_PASTAS)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# -Werror for every target the folder dir and its subfolders compile, those made by the
# helpers below and those made by add_executable or add_library alone.
function(_quelmar_erros_na_pasta dir)
  get_property(alvos DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(alvo ${alvos})
    get_target_property(tipo ${alvo} TYPE)
    get_target_property(opcoes ${alvo} COMPILE_OPTIONS)
    if(tipo MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$"
       AND NOT "-Werror" IN_LIST opcoes)
      target_compile_options(${alvo} PRIVATE -Werror)
    endif()
  endforeach()
  get_property(subpastas DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subpastas})
    _quelmar_erros_na_pasta(${sub})
  endforeach()
endfunction()

# Called once every folder is read: the targets of the folders of QUELMAR_WERROR_PASTAS
# that the build has (the benchmarks may be left out) turn their warnings into errors.
function(quelmar_erros_nas_pastas)
  if(NOT QUELMAR_WERROR)
    return()
  endif()
  get_property(pastas DIRECTORY ${PROJECT_SOURCE_DIR} PROPERTY SUBDIRECTORIES)
  foreach(dir ${pastas})
    file(RELATIVE_PATH pasta ${PROJECT_SOURCE_DIR} ${dir})
    if(pasta IN_LIST QUELMAR_WERROR_PASTAS)
      _quelmar_erros_na_pasta(${dir})
    endif()
  endforeach()
endfunction()

# The tests' own sources are mostly GoogleTest's expanded macros: at -O1 they compile a
# fifth faster than at -O2 and run no slower that matters (the code under test keeps -O2).
set(QUELMAR_OTIMIZA_TESTES $<$<CONFIG:RelWithDebInfo,Release>:-O1>)

# Unity builds: the sources of a library or a test binary compile in batches, each batch
# as one translation unit. File-local names must then be unique within a target; a source
# that cannot share its batch is marked SKIP_UNITY_BUILD_INCLUSION in its folder. On by
# default; QUELMAR_UNITY_BUILD=OFF compiles each source alone.
option(QUELMAR_UNITY_BUILD "Compile the subsystem libraries and the tests in batches of sources" ON)
set(QUELMAR_UNITY_LOTE 8 CACHE STRING "Sources per batch of a unity build")

# --- Precompiled headers --------------------------------------------------------------
# Built once per kind of target and reused by every target of that kind: a precompiled
# header serves only compilations with the same code-generation flags (PIC for the
# libraries, PIE for the programs, hidden visibility for the deliverable libraries).
#   quelmar_pch           static libraries
#   quelmar_pch_entrega   deliverable shared libraries
#   quelmar_pch_programa  programs (the application, the simulator, the benchmarks)
#   quelmar_pch_testes    test binaries (with GoogleTest and GoogleMock)
set(QUELMAR_PCH_CABECALHO ${PROJECT_SOURCE_DIR}/src/pch.h)
set(_pch_fontes ${CMAKE_BINARY_DIR}/pch)
file(CONFIGURE OUTPUT ${_pch_fontes}/biblioteca.cpp
  CONTENT "// The shared precompiled header of a kind of target is built with this file.\n")
file(CONFIGURE OUTPUT ${_pch_fontes}/programa.cpp
  CONTENT "// The shared precompiled header of a kind of program is built with this file.\nint main() { return 0; }\n")

function(_quelmar_pch_alvo alvo tipo pasta)
  if(tipo STREQUAL "EXECUTABLE")
    add_executable(${alvo} EXCLUDE_FROM_ALL ${_pch_fontes}/programa.cpp)
  else()
    add_library(${alvo} OBJECT EXCLUDE_FROM_ALL ${_pch_fontes}/biblioteca.cpp)
    set_target_properties(${alvo} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  endif()
  # A precompiled header serves only compilations that define every macro it was built
  # with: QtCore's definitions, which every target has.
  target_link_libraries(${alvo} PRIVATE Qt6::Core ${ARGN})
  target_compile_options(${alvo} PRIVATE ${QUELMAR_AVISOS})
  _quelmar_erros(${alvo} ${pasta})
  target_precompile_headers(${alvo} PRIVATE ${QUELMAR_PCH_CABECALHO})
  set_target_properties(${alvo} PROPERTIES AUTOMOC OFF AUTORCC OFF AUTOUIC OFF)
endfunction()

if(NOT QUELMAR_NO_PCH)
  _quelmar_pch_alvo(quelmar_pch LIBRARY src)
  _quelmar_pch_alvo(quelmar_pch_entrega LIBRARY src)
  set_target_properties(quelmar_pch_entrega PROPERTIES
    C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  _quelmar_pch_alvo(quelmar_pch_programa EXECUTABLE src)
endif()

# The test binaries' precompiled header adds GoogleTest; called once GTest is found.
function(quelmar_pch_testes)
  if(NOT QUELMAR_NO_PCH)
    _quelmar_pch_alvo(quelmar_pch_testes EXECUTABLE tests GTest::gtest GTest::gmock)
    target_compile_options(quelmar_pch_testes PRIVATE ${QUELMAR_OTIMIZA_TESTES})
    target_precompile_headers(quelmar_pch_testes PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
  endif()
endfunction()

# The shared precompiled header of the target's kind.
function(_quelmar_usa_pch target pch)
  if(NOT QUELMAR_NO_PCH AND TARGET ${pch})
    set_target_properties(${target} PROPERTIES PRECOMPILE_HEADERS_REUSE_FROM ${pch})
  endif()
endfunction()

function(_quelmar_unity target)
  if(QUELMAR_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${QUELMAR_UNITY_LOTE})
  endif()
endfunction()

# Warnings, the precompiled header of the target's kind and, for the static libraries,
# the unity build. A deliverable library calls quelmar_deliverable_library first.
function(quelmar_target_defaults target)
  target_compile_options(${target} PRIVATE ${QUELMAR_AVISOS})
  get_target_property(tipo ${target} TYPE)
  get_target_property(visibilidade ${target} CXX_VISIBILITY_PRESET)
  if(tipo STREQUAL "EXECUTABLE")
    _quelmar_usa_pch(${target} quelmar_pch_programa)
  elseif(visibilidade STREQUAL "hidden")
    _quelmar_usa_pch(${target} quelmar_pch_entrega)
  else()
    _quelmar_usa_pch(${target} quelmar_pch)
  endif()
  if(tipo STREQUAL "STATIC_LIBRARY")
    _quelmar_unity(${target})
  endif()
endfunction()

# quelmar_subsistema(target [INCLUDE dir...] [PUBLIC lib...] [PRIVATE lib...]
#                    [JANELAS function...] [JANELAS_LINK function...] [VERSAO])
# The rest of a subsystem's static library once add_library has named its sources: its
# folder (and INCLUDE) on the include path of whoever links it, its libraries, the
# defaults of every target, and the program linking it. JANELAS and JANELAS_LINK name its
# window-registration functions (src/data/edicao/RegistroJanelas.h); VERSAO gives its
# sources the program's version numbers.
function(quelmar_subsistema target)
  cmake_parse_arguments(S "VERSAO" "" "INCLUDE;PUBLIC;PRIVATE;JANELAS;JANELAS_LINK" ${ARGN})
  if(S_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "quelmar_subsistema(${target}): unknown arguments ${S_UNPARSED_ARGUMENTS}")
  endif()
  target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${S_INCLUDE})
  target_link_libraries(${target} PUBLIC ${S_PUBLIC})
  if(S_PRIVATE)
    target_link_libraries(${target} PRIVATE ${S_PRIVATE})
  endif()
  if(S_VERSAO)
    target_compile_definitions(${target} PRIVATE
      QUELMAR_VERSAO_MAIOR=${PROJECT_VERSION_MAJOR}
      QUELMAR_VERSAO_MENOR=${PROJECT_VERSION_MINOR}
      QUELMAR_VERSAO_REVISAO=${PROJECT_VERSION_PATCH})
  endif()
  quelmar_target_defaults(${target})
  set_property(GLOBAL APPEND PROPERTY QUELMAR_APP_LIBS ${target})
  if(S_JANELAS)
    set_property(GLOBAL APPEND PROPERTY QUELMAR_REGISTRA_JANELAS ${S_JANELAS})
  endif()
  if(S_JANELAS_LINK)
    set_property(GLOBAL APPEND PROPERTY QUELMAR_REGISTRA_JANELAS_LINK ${S_JANELAS_LINK})
  endif()
endfunction()

# quelmar_recursos(name prefix pattern...)
# Writes <name>.qrc into the folder's build tree: every file the patterns match as
# :/<prefix>/<its name>; a matching file added later reconfigures the build. The library
# lists the .qrc among its sources and its code calls Q_INIT_RESOURCE(<name>).
function(quelmar_recursos nome prefixo)
  file(GLOB arquivos CONFIGURE_DEPENDS ${ARGN})
  set(qrc "<RCC>\n  <qresource prefix=\"/${prefixo}\">\n")
  foreach(f ${arquivos})
    get_filename_component(alias ${f} NAME)
    string(APPEND qrc "    <file alias=\"${alias}\">${f}</file>\n")
  endforeach()
  string(APPEND qrc "  </qresource>\n</RCC>\n")
  file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${nome}.qrc CONTENT "${qrc}")
endfunction()

# Adds the subfolders of DIR that have a CMakeLists.txt, in the given order first.
function(quelmar_add_subdirs)
  foreach(d ${ARGN})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${d}/CMakeLists.txt)
      add_subdirectory(${d})
    endif()
  endforeach()
endfunction()

# quelmar_add_gtest(NAME name LABEL unit|db|gui|device SOURCES ... LIBS ...
#                   [TIMEOUT s] [SHARDS n] [ALONE] [LAUNCHER script])
# One test binary. A unit or database binary is one CTest test (or SHARDS tests, each
# running its share of the cases through GoogleTest's sharding); its output names every
# case and, on failure, lists the failed ones. TIMEOUT bounds each case (the binary ends
# and names the case when one runs longer). ALONE runs each case in a process of its own
# (cases that must not share a process: signals, a desktop of their own, fixed resources);
# widget and device binaries run that way.
# LAUNCHER runs the binary (listing and each test) through a script, e.g. one that
# starts the desktop the tests need.
function(quelmar_add_gtest)
  cmake_parse_arguments(T "ALONE" "NAME;LABEL;TIMEOUT;LAUNCHER;SHARDS" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE quelmar_testmain ${T_LIBS})
  target_compile_options(${T_NAME} PRIVATE -Wall -Wno-unused-parameter -Winvalid-pch ${QUELMAR_OTIMIZA_TESTES})
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  _quelmar_usa_pch(${T_NAME} quelmar_pch_testes)
  _quelmar_unity(${T_NAME})
  if(T_LAUNCHER)
    set_target_properties(${T_NAME} PROPERTIES CROSSCOMPILING_EMULATOR ${T_LAUNCHER})
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set(ambiente "QT_QPA_PLATFORM=offscreen;QUELMAR_SOURCE_DIR=${PROJECT_SOURCE_DIR};QUELMAR_BINARY_DIR=${CMAKE_BINARY_DIR}")
  if(T_ALONE OR T_LABEL STREQUAL "gui" OR T_LABEL STREQUAL "device")
    gtest_discover_tests(${T_NAME}
      PROPERTIES LABELS ${T_LABEL} TIMEOUT ${T_TIMEOUT} ENVIRONMENT "${ambiente}"
      NO_PRETTY_VALUES
      DISCOVERY_TIMEOUT 60
      DISCOVERY_MODE PRE_TEST)
    return()
  endif()
  if(NOT T_SHARDS)
    set(T_SHARDS 1)
  endif()
  # The binary as a whole may take long on a loaded machine; its cases are bounded one
  # by one inside it.
  list(APPEND ambiente "QUELMAR_TEMPO_CASO=${T_TIMEOUT}")
  foreach(i RANGE 1 ${T_SHARDS})
    if(T_SHARDS EQUAL 1)
      set(nome ${T_NAME})
      set(amb ${ambiente})
    else()
      math(EXPR indice "${i} - 1")
      set(nome ${T_NAME}-${i}of${T_SHARDS})
      set(amb ${ambiente} "GTEST_TOTAL_SHARDS=${T_SHARDS}" "GTEST_SHARD_INDEX=${indice}")
    endif()
    add_test(NAME ${nome} COMMAND ${T_NAME})
    set_tests_properties(${nome} PROPERTIES LABELS ${T_LABEL} TIMEOUT 3600 ENVIRONMENT "${amb}")
  endforeach()
endfunction()

# quelmar_deliverable_library(target)
# A deliverable shared library shares the process with the others and with any host:
# only what its *_EXPORT macro marks leaves the library. Everything else is hidden,
# the static code it links privately (quelmar_shell, …) is not re-exported, and its
# own calls bind inside the library, so a like-named function elsewhere never serves them.
function(quelmar_deliverable_library target)
  set_target_properties(${target} PROPERTIES
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  target_link_options(${target} PRIVATE -Wl,--exclude-libs,ALL -Wl,-Bsymbolic-functions)
endfunction()
