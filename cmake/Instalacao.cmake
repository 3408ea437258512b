# The installed layout (GNUInstallDirs, under any prefix):
#   bin/quelmar, bin/quelmar-simulador      the program and the device simulator
#   <libdir>/quelmar/lib*.so                the control and report-function libraries,
#                                           private to the program, reached through its
#                                           run path ($ORIGIN-relative); <libdir> is
#                                           Debian's multiarch one (lib/x86_64-linux-gnu)
#   share/quelmar/                          the program's own files (help, change log)
#   share/applications, share/icons/hicolor, share/metainfo, share/man/man1, share/doc
# Nothing installed names the source or the build tree: the program finds its libraries
# and files relative to itself.

# The desktop's name for the program: the desktop entry, the icons and the AppStream
# component are all called this.
set(QUELMAR_ID_DESKTOP com.kestrom.Quelmar)
# Debian keeps a package's private libraries in its multiarch folder, whatever prefix the
# tree was configured for (GNUInstallDirs gives it only for /usr): there the package
# needs no ldconfig call in maintainer scripts (CPack writes them for a library under
# lib/ itself), and so leaves nothing behind after its removal. A libdir set by hand is
# kept.
set(QUELMAR_LIBDIR ${CMAKE_INSTALL_LIBDIR})
if(CMAKE_LIBRARY_ARCHITECTURE AND CMAKE_INSTALL_LIBDIR STREQUAL "lib")
  set(QUELMAR_LIBDIR lib/${CMAKE_LIBRARY_ARCHITECTURE})
endif()
set(QUELMAR_PASTA_BIBLIOTECAS ${QUELMAR_LIBDIR}/quelmar)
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

# The update check offers a downloaded package only when its detached signature verifies
# against the keyring the package installs, in Debian's place for it
# (share/keyrings/quelmar-archive-keyring.gpg). The keyring is the organisation's public
# key, named at configure time (docs/atualizacao.md); a build without one installs none,
# and its update check only says where a newer version is.
set(QUELMAR_CHAVE_ATUALIZACAO "" CACHE FILEPATH
  "The organisation's OpenPGP public key (binary, as gpg --export writes it) that signs update packages")
set(QUELMAR_PASTA_CHAVEIROS ${CMAKE_INSTALL_DATADIR}/keyrings)
set(QUELMAR_NOME_CHAVEIRO quelmar-archive-keyring.gpg)
file(RELATIVE_PATH QUELMAR_BIN_PARA_CHAVEIRO /${CMAKE_INSTALL_BINDIR} /${QUELMAR_PASTA_CHAVEIROS}/${QUELMAR_NOME_CHAVEIRO})
