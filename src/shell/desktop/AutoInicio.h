#pragma once
// Starting the program at log-on: a per-user XDG autostart entry
// ($XDG_CONFIG_HOME/autostart/<name>.desktop).
#include <QString>
#include <QStringList>

// The entry's file for a value name ("Quelmar" gives quelmar.desktop).
QString ArquivoAutoInicio(const QString& nome);
// The Exec line for a program and its arguments, quoted as desktop entries require.
QString LinhaExec(const QStringList& comando);

// Writes (liga) or removes the entry. The entry runs the program (Exec) and names it in
// TryExec, so that the desktop passes over it once the program is gone. Removing an entry
// that does not exist succeeds. On failure returns false and leaves the reason in erro.
bool DefineAutoInicio(bool liga, const QString& nome, const QString& programa, QString* erro = nullptr);
