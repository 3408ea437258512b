#pragma once
// Where the program keeps its files. The program folder is read-only; everything the
// program writes goes to the per-user XDG folders. Each function creates its folder
// (logs() excepted).
// XDG_DATA_HOME, XDG_CONFIG_HOME and XDG_CACHE_HOME are honoured (tests point them at
// temporary folders).
#include <QString>

namespace Caminhos {
// $XDG_DATA_HOME/Quelmar (~/.local/share/Quelmar): database, error log, archives.
QString dados();
// dados()/logs: communication logs. The one folder not created here: the log is off
// until the user creates it.
QString logs();
// $XDG_CACHE_HOME/Quelmar/trabalho: private working files, mode 0700.
QString trabalho();
// $XDG_CONFIG_HOME/Quelmar (~/.config/Quelmar): the settings file.
QString config();
// The same folder, not created: for a reader that must leave a home as it found it.
QString configSemCriar();
// The folder of the program's own files (read-only: shipped files only): the program's
// folder in the build, <prefix>/share/quelmar where installed (Instalacao.h).
QString programa();
// Where a file the user saves is proposed: the user's documents folder when it exists,
// else the home folder. Never created here.
QString documentos();
}  // namespace Caminhos
