# The installed layout (GNUInstallDirs, under any prefix):
#   bin/quelmar, bin/quelmar-simulador      the program and the device simulator
#   lib/quelmar/lib*.so                     the control and report-function libraries,
#                                           private to the program, reached through its
#                                           run path ($ORIGIN-relative)
#   share/quelmar/                          the program's own files (help, change log)
#   share/applications, share/icons/hicolor, share/metainfo, share/man/man1, share/doc
# Nothing installed names the source or the build tree: the program finds its libraries
# and files relative to itself.

# The desktop's name for the program: the desktop entry, the icons and the AppStream
# component are all called this.
set(QUELMAR_ID_DESKTOP com.kestrom.Quelmar)
set(QUELMAR_PASTA_BIBLIOTECAS lib/quelmar)
set(QUELMAR_PASTA_DADOS ${CMAKE_INSTALL_DATADIR}/quelmar)

# From the program's folder to the private libraries, to its files and to the icons.
file(RELATIVE_PATH QUELMAR_BIN_PARA_BIBLIOTECAS /${CMAKE_INSTALL_BINDIR} /${QUELMAR_PASTA_BIBLIOTECAS})
file(RELATIVE_PATH QUELMAR_BIN_PARA_DADOS /${CMAKE_INSTALL_BINDIR} /${QUELMAR_PASTA_DADOS})
file(RELATIVE_PATH QUELMAR_BIN_PARA_ICONES /${CMAKE_INSTALL_BINDIR} /${CMAKE_INSTALL_DATADIR}/icons)

# The Debian package: its name and this build's architecture (dpkg's name for it). The
# update check offers a downloaded package to the desktop's installer only when both match.
set(QUELMAR_PACOTE_DEB quelmar)
set(QUELMAR_ARQUITETURA_DEB "")
find_program(QUELMAR_DPKG dpkg)
if(QUELMAR_DPKG)
  execute_process(COMMAND ${QUELMAR_DPKG} --print-architecture
    OUTPUT_VARIABLE QUELMAR_ARQUITETURA_DEB OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
