#pragma once
// The clipboard the error report is copied to, for the user to paste: the desktop's,
// once the window layer installs it (InstalaTelaShell, TelaShell.h); a program without
// windows has none and copies nothing.
#include <QString>

void CopiaParaAreaTransferencia(const QString& texto);
// Replaces the clipboard (nullptr: none).
void DefineAreaTransferencia(void (*copia)(const QString& texto));
