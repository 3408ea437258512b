/*
 * Makes a throwaway database by feeding a script to the isql-fb tool, then reaches it through Qt
 * connections with generated names. The constructor builds the file and opens the main connection;
 * abre adds further ones and notes each name, so that the destructor can close and remove them
 * all. The file sits in a temporary directory held as a member, which is deleted only after the
 * destructor's body has let go of the file.
 */
#pragma once
// A fresh embedded Firebird file per fixture with a client table and a table that
// depends on it.
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>

class BancoTeste {
public:
    BancoTeste()
    {
        arquivo_ = dir_.filePath(QStringLiteral("teste.fdb"));
        const QString script = QStringLiteral(
            "CREATE DATABASE '%1' USER 'SYSDBA' DEFAULT CHARACTER SET WIN1252;\n"
            "CREATE TABLE CLI (CODIGO VARCHAR(3) NOT NULL PRIMARY KEY, NOME VARCHAR(40));\n"
            "CREATE TABLE DEP (CODIGO VARCHAR(3) NOT NULL REFERENCES CLI(CODIGO), OBS VARCHAR(20));\n"
            "INSERT INTO CLI VALUES ('001', 'Alfa');\n"
            "INSERT INTO CLI VALUES ('002', 'Beta');\n"
            "INSERT INTO CLI VALUES ('003', 'Gama');\n"
            "COMMIT;\n").arg(arquivo_);
        QProcess p;
        p.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("SYSDBA")});
        p.waitForStarted();
        p.write(script.toUtf8());
        // End of input is what makes isql quit; without it the wait below would run its full 60
        // seconds.
        p.closeWriteChannel();
        p.waitForFinished(60000);
        criado_ = QFile::exists(arquivo_);
        nome_ = abre(QStringLiteral("principal"));
    }
    ~BancoTeste()
    {
        for (const QString& n : nomes_) {
            QSqlDatabase::database(n, false).close();
            QSqlDatabase::removeDatabase(n);
        }
    }

    bool criado() const { return criado_; }
    // The false keeps the lookup from reopening a closed connection.
    QSqlDatabase db() const { return QSqlDatabase::database(nome_, false); }

    // A further attachment to the same file.
    QString abre(const QString& prefixo)
    {
        const QString nome = prefixo + QUuid::createUuid().toString(QUuid::Id128);
        QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), nome);
        d.setDatabaseName(arquivo_);
        d.setUserName(QStringLiteral("SYSDBA"));
        d.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=WIN1252"));
        if (!d.open())
            ADD_FAILURE() << d.lastError().text().toStdString();
        nomes_.append(nome);
        return nome;
    }

    // Counts rows through an attachment of its own, so only committed rows count.
    int conta(const QString& sql)
    {
        const QString n = abre(QStringLiteral("contagem"));
        // The -1 stays when the statement fails or yields no row. The query must be gone before
        // its connection is closed, hence the inner block.
        int r = -1;
        {
            QSqlQuery q(QSqlDatabase::database(n, false));
            if (q.exec(sql) && q.next())
                r = q.value(0).toInt();
        }
        QSqlDatabase::database(n, false).close();
        return r;
    }

private:
    QTemporaryDir dir_;
    QString arquivo_;
    QString nome_;
    QStringList nomes_;
    bool criado_ = false;
};
