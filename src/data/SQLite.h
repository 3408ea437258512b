#pragma once
// SQLite files of the archive, transport and backup volumes.
#include <QSqlDatabase>
#include <QString>

// Opens the file on a connection of the given name (replacing one of that name). When
// reading, the file must exist and is opened read-only, never created.
bool AbreSQLite(QSqlDatabase& db, const QString& nomeConexao, const QString& caminho, bool somenteLeitura);
bool ExisteTabelaSQLite(QSqlDatabase db, const QString& tabela);
bool ExecutaSQLite(QSqlDatabase db, const QString& sql);
// Closes the connection and forgets its name.
void FechaSQLite(QSqlDatabase& db);
