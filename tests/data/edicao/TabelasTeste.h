#pragma once
// The shared database fixture with a small structure of its own: a client table and
// a table that refers to it. Further attachments to the same file stand for other
// users (through the server too, when the database is reached through one).
#include "BancoTeste.h"

#include "Banco.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QDir>
#include <QTemporaryFile>
#include <QUuid>
#include <gtest/gtest.h>

class TabelasTeste {
public:
    explicit TabelasTeste(BancoTeste::Via via = BancoTeste::Via::Embutido) : banco_(Script(), via) {}
    ~TabelasTeste()
    {
        for (const QString& n : nomes_) {
            QSqlDatabase::database(n, false).close();
            QSqlDatabase::removeDatabase(n);
        }
    }

    bool criado() const { return banco_.ok(); }
    QString erro() const { return banco_.erro(); }
    QSqlDatabase db() const { return banco_.db(); }
    QString caminho() const { return banco_.caminho(); }

    // A further attachment to the same file.
    QString abre(const QString& prefixo)
    {
        const QString nome = prefixo + QUuid::createUuid().toString(QUuid::Id128);
        QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), nome);
        modData::ConfiguraConexao(d);
        d.setDatabaseName(banco_.caminho());
        if (!d.open())
            ADD_FAILURE() << d.lastError().text().toStdString();
        nomes_.append(nome);
        return nome;
    }

    // Counts through an attachment of its own, so only committed rows count.
    int conta(const QString& sql)
    {
        const QString n = abre(QStringLiteral("contagem"));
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
    // The structure file; its contents name the shared template database.
    static QString Script()
    {
        static QTemporaryFile arquivo(QDir::temp().filePath(QStringLiteral("edicao-XXXXXX.def")));
        if (!arquivo.isOpen() && arquivo.open()) {
            arquivo.write(Conteudo().toLatin1());
            arquivo.flush();
        }
        return arquivo.fileName();
    }

    static QString Conteudo()
    {
        const char* blocos[] = {
            "CREATE TABLE O_T2_VERSAO (VER_CON VARCHAR(11))",
            "CREATE TABLE CLI (CODIGO VARCHAR(3) NOT NULL PRIMARY KEY, NOME VARCHAR(40))",
            "CREATE TABLE DEP (CODIGO VARCHAR(3) NOT NULL REFERENCES CLI(CODIGO), OBS VARCHAR(20))",
            "INSERT INTO CLI VALUES ('001', 'Alfa')",
            "INSERT INTO CLI VALUES ('002', 'Beta')",
            "INSERT INTO CLI VALUES ('003', 'Gama')",
        };
        QString s;
        for (const char* b : blocos)
            s += QString::fromLatin1(b) + QStringLiteral("\r\n#$$$#001.000.000\r\n\r\n");
        return s;
    }

    BancoTeste banco_;
    QStringList nomes_;
};
