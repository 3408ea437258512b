/*
 * Creates a database file of the chosen kind, opens it on its own named connection and lets a test
 * fill and query it. Failures are not thrown: they are kept as text, so a test checks ok() after
 * construction and the result of each call after that. The usual path is to construct, call
 * criaClientes once, then hand db() to the code under test. The object owns both folder and
 * connection, so it must outlive their users.
 */
#pragma once
// A small client table in a fresh Firebird (embedded) or SQLite database in a temporary
// folder, for the lookup-list tests.
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>

class BancoLista {
public:
    enum Tipo { Firebird, Sqlite };

    // The random connection name lets several of these objects live side by side, since Qt keeps
    // connections in one table by name.
    explicit BancoLista(Tipo tipo) : m_tipo(tipo), m_nome(QUuid::createUuid().toString(QUuid::WithoutBraces))
    {
        const QString arquivo = m_dir.filePath(tipo == Firebird ? QStringLiteral("lista.fdb") : QStringLiteral("lista.db"));
        if (tipo == Firebird) {
            QProcess isql;
            isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-user"), QStringLiteral("SYSDBA"), QStringLiteral("-q")});
            isql.waitForStarted();
            // The Firebird driver opens only an existing database, so isql creates the file first.
            // SQLite needs no such step, as it creates the file on opening.
            isql.write(QStringLiteral("create database '%1' default character set WIN1252;\n").arg(arquivo).toUtf8());
            // End of input makes isql finish; without it the wait below would run to its limit of
            // 60 seconds.
            isql.closeWriteChannel();
            isql.waitForFinished(60000);
            m_db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), m_nome);
            m_db.setUserName(QStringLiteral("SYSDBA"));
            m_db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=WIN1252"));
        } else {
            m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_nome);
        }
        m_db.setDatabaseName(arquivo);
        if (!m_db.open())
            m_erro = m_db.lastError().text();
    }

    ~BancoLista()
    {
        m_db.close();
        // The member must let go of the connection before it is removed by name, or Qt warns that
        // it is still in use. Copies obtained from db() must be gone by then too.
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_nome);
    }

    // The error text is never cleared, so one failed statement keeps this false for the rest of
    // the object's life.
    bool ok() const { return m_erro.isEmpty() && m_db.isOpen(); }
    QString erro() const { return m_erro; }
    QSqlDatabase db() const { return m_db; }
    Tipo tipo() const { return m_tipo; }

    // Values are bound by position, one for each question mark in the SQL.
    bool executa(const QString& sql, const QVariantList& valores = {})
    {
        QSqlQuery q(m_db);
        if (!q.prepare(sql)) {
            m_erro = q.lastError().text();
            return false;
        }
        for (const QVariant& v : valores)
            q.addBindValue(v);
        if (!q.exec()) {
            m_erro = q.lastError().text();
            return false;
        }
        return true;
    }

    // CLIENTES (CODIGO, NOME, ATIVO, DATA) with an index on NOME; rows as given.
    bool criaClientes(const QList<QVariantList>& linhas)
    {
        if (!executa(QStringLiteral("CREATE TABLE CLIENTES (CODIGO INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(60), ATIVO SMALLINT, DATA TIMESTAMP)")))
            return false;
        if (!executa(QStringLiteral("CREATE INDEX IX_CLIENTES_NOME ON CLIENTES (NOME)")))
            return false;
        return insereClientes(linhas);
    }

    // More rows in one transaction.
    bool insereClientes(const QList<QVariantList>& linhas)
    {
        // All rows or none: the first row that fails rolls back those inserted before it.
        m_db.transaction();
        QSqlQuery q(m_db);
        q.prepare(QStringLiteral("INSERT INTO CLIENTES (CODIGO, NOME, ATIVO, DATA) VALUES (?, ?, ?, ?)"));
        for (const QVariantList& l : linhas) {
            // Each row needs its four values in column order. After exec, binding starts again at
            // the first placeholder, so the prepared statement is reused.
            for (const QVariant& v : l)
                q.addBindValue(v);
            if (!q.exec()) {
                m_erro = q.lastError().text();
                m_db.rollback();
                return false;
            }
        }
        return m_db.commit();
    }

private:
    // Deletes the folder with the database file in it, after the destructor body has closed the
    // connection.
    QTemporaryDir m_dir;
    Tipo m_tipo;
    QString m_nome;
    QSqlDatabase m_db;
    QString m_erro;
};
