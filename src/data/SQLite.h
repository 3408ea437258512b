#pragma once
// SQLite files of the archive, transport and backup volumes.
#include <QSqlDatabase>
#include <QString>

// Opens the file on a connection of the given name (replacing one of that name). When
// reading, the file must exist and is opened read-only, never created.
bool AbreSQLite(QSqlDatabase& db, const QString& nomeConexao, const QString& caminho, bool somenteLeitura);
// A table of that name (in any letter case) exists: a view, index or trigger of the
// name is no table.
bool ExisteTabelaSQLite(QSqlDatabase db, const QString& tabela);
// The kind of the object of that name ("table", "view", "index", "trigger"); empty when
// there is none.
QString TipoObjetoSQLite(QSqlDatabase db, const QString& nome);
bool ExecutaSQLite(QSqlDatabase db, const QString& sql);
// Closes the connection and forgets its name.
void FechaSQLite(QSqlDatabase& db);
