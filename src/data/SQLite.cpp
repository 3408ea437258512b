#include "SQLite.h"

#include <QFileInfo>
#include <QSqlQuery>

bool AbreSQLite(QSqlDatabase& db, const QString& nomeConexao, const QString& caminho, bool somenteLeitura)
{
    FechaSQLite(db);
    db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nomeConexao);
    db.setDatabaseName(caminho);
    if (somenteLeitura) {
        if (!QFileInfo(caminho).isFile())
            return false;
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    }
    if (!db.open())
        return false;
    // the driver opens lazily: a file that is not a SQLite database shows itself here
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM SQLITE_MASTER"))) {
        db.close();
        return false;
    }
    return true;
}

bool ExisteTabelaSQLite(QSqlDatabase db, const QString& tabela)
{
    return TipoObjetoSQLite(db, tabela) == QLatin1String("table");
}

QString TipoObjetoSQLite(QSqlDatabase db, const QString& nome)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT type FROM SQLITE_MASTER WHERE name=? COLLATE NOCASE"));
    q.addBindValue(nome);
    return q.exec() && q.next() ? q.value(0).toString().toLower() : QString();
}

bool ExecutaSQLite(QSqlDatabase db, const QString& sql)
{
    QSqlQuery q(db);
    return q.exec(sql);
}

void FechaSQLite(QSqlDatabase& db)
{
    const QString nome = db.connectionName();
    db.close();
    db = QSqlDatabase();
    if (!nome.isEmpty() && QSqlDatabase::contains(nome))
        QSqlDatabase::removeDatabase(nome);
}
