# Helpers shared by every folder of the build.

# Warnings and the precompiled Qt headers every Quelmar target uses.
function(quelmar_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
  if(NOT QUELMAR_NO_PCH)
    target_precompile_headers(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src/pch.h)
  endif()
endfunction()

# Adds the subfolders of DIR that have a CMakeLists.txt, in the given order first.
function(quelmar_add_subdirs)
  foreach(d ${ARGN})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${d}/CMakeLists.txt)
      add_subdirectory(${d})
    endif()
  endforeach()
endfunction()

# quelmar_add_gtest(NAME name LABEL unit|db|gui|device SOURCES ... LIBS ... [LAUNCHER script])
# One test binary; each GoogleTest case becomes its own CTest test with the label.
# LAUNCHER runs the binary (listing and each test) through a script, e.g. one that
# starts the desktop the tests need.
function(quelmar_add_gtest)
  cmake_parse_arguments(T "" "NAME;LABEL;TIMEOUT;LAUNCHER" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE quelmar_testmain ${T_LIBS})
  target_compile_options(${T_NAME} PRIVATE -Wall -Wno-unused-parameter)
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(T_LAUNCHER)
    set_target_properties(${T_NAME} PROPERTIES CROSSCOMPILING_EMULATOR ${T_LAUNCHER})
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  gtest_discover_tests(${T_NAME}
    PROPERTIES LABELS ${T_LABEL} TIMEOUT ${T_TIMEOUT}
               ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QUELMAR_SOURCE_DIR=${PROJECT_SOURCE_DIR};QUELMAR_BINARY_DIR=${CMAKE_BINARY_DIR}"
    NO_PRETTY_VALUES
    DISCOVERY_TIMEOUT 60
    DISCOVERY_MODE PRE_TEST)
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
