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
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT COUNT(*) AS QTDE FROM SQLITE_MASTER WHERE tbl_name=?"));
    q.addBindValue(tabela);
    return q.exec() && q.next() && q.value(0).toLongLong() > 0;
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
