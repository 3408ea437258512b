#pragma once
// Where the program's own files are, whether it runs from the build or installed. The
// installed layout (cmake --install, the Debian package) is recognised by the program's
// private library folder where its run path points (<prefix>/lib/<multiarch>/quelmar on
// Debian, cmake/Instalacao.cmake); there the program's files live in
// <prefix>/share/quelmar and its icons in the hicolor theme under <prefix>/share/icons.
// Paths are relative to the program's folder, so any prefix works.
#include <QString>

class QIcon;

namespace Instalacao {
// The desktop's name for the program: its desktop entry, icons and AppStream component.
QString idDesktop();

// Whether the program in pastaExecutavel sits in the installed layout.
bool instalado(const QString& pastaExecutavel);
// The folder of the program's own files (help, change log, a replacement structure
// script): <prefix>/share/quelmar when installed, else the program's folder.
QString pastaDoPrograma(const QString& pastaExecutavel);
// Only a program with windows has the two below (quelmar_platform_ui).
// The program's icon from the installed hicolor PNGs, every size found; a null icon
// outside the installed layout.
QIcon icone(const QString& pastaExecutavel);

// The running program's name on the desktop (its desktop entry, so the desktop shows the
// entry's name and icon for its windows) and its window icon where installed.
void defineIdentidadeNoDesktop();
}  // namespace Instalacao
