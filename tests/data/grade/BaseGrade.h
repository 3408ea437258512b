/*
 * Gives a test its own SQLite database in memory, with one CLIENTES table, a recordset and a grid
 * bound to it. SetUp creates the connection, the table and the in-memory settings; a test then
 * inserts rows and calls abre, which runs the query and hands the recordset to the grid. The
 * connection is shared by name, so the helpers look it up instead of keeping a handle. TearDown
 * undoes the links from the grid down to the connection.
 */
#pragma once
// A small database (SQLite in memory, as the main connection) with a clients-like table,
// its recordset and a grid showing it; scripted dialogs and settings in memory.
#include "Dialogos.h"
#include "DialogosRoteiro.h"
#include "GradeTabela.h"
#include "RegistroLocal.h"
#include "RegistroMemoria.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>
#include <gtest/gtest.h>

struct LinhaTeste {
    QVariant codigo, nome, valor, data, ativo, obs, pequeno, foto;
};

class BaseGrade : public ::testing::Test
{
protected:
    void SetUp() override
    {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("Quelmar"));
            // An in-memory database belongs to its one connection and is gone once that closes, so
            // the next test starts with an empty table.
            db.setDatabaseName(QStringLiteral(":memory:"));
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            ASSERT_TRUE(q.exec(QStringLiteral(
                "CREATE TABLE CLIENTES (CODIGO INTEGER PRIMARY KEY, NOME VARCHAR(40), VALOR DOUBLE, "
                "DATA VARCHAR(19), ATIVO INTEGER, OBS TEXT, PEQUENO SMALLINT, FOTO BLOB)")));
        }
        RegistroLocal::instala(&registro);
    }
    void TearDown() override
    {
        // The order matters: the grid drops its pointer before the recordset closes, and the
        // recordset lets go of its query before the connection is removed, since Qt warns and
        // breaks queries still using a removed connection.
        grade.defineDados(nullptr, {});
        rs.Close();
        RegistroLocal::instala(nullptr);
        QSqlDatabase::database(QStringLiteral("Quelmar"), false).close();
        QSqlDatabase::removeDatabase(QStringLiteral("Quelmar"));
    }

    // With false a closed connection is not reopened, which would give a new, empty database
    // without the table.
    static QSqlDatabase db() { return QSqlDatabase::database(QStringLiteral("Quelmar"), false); }

    void insere(const LinhaTeste& l)
    {
        QSqlQuery q(db());
        q.prepare(QStringLiteral("INSERT INTO CLIENTES VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
        // The list must follow the column order of CREATE TABLE, as the placeholders are
        // positional. A default QVariant goes in as NULL.
        for (const QVariant& v : {l.codigo, l.nome, l.valor, l.data, l.ativo, l.obs, l.pequeno, l.foto})
            q.addBindValue(v);
        ASSERT_TRUE(q.exec());
    }
    // n plain rows: CODIGO i, NOME "Cliente i", VALOR i * 1.5, ...
    void insereVarias(int n)
    {
        QSqlDatabase d = db();
        d.transaction();
        // The day stays within 01 to 28, a valid March date: i = 27 gives 28 and i = 28 gives 01.
        for (int i = 1; i <= n; ++i)
            insere({i, QStringLiteral("Cliente %1").arg(i), i * 1.5,
                    QStringLiteral("2024-03-%1T10:00:00").arg(1 + i % 28, 2, 10, QLatin1Char('0')), i % 2,
                    QStringLiteral("obs %1").arg(i), i % 100, QVariant()});
        d.commit();
    }

    static QList<ColunaGrade> colunas()
    {
        // Same order as the table, so with SELECT * grid column 2 is VALOR and 6 is PEQUENO; tests
        // select and hide columns by these positions.
        return {
            {QStringLiteral("CODIGO"), QStringLiteral("Código"), true, 0, TipoCampo::Inteiro, 0, 1},
            {QStringLiteral("NOME"), QStringLiteral("Nome"), true, 0, TipoCampo::Texto, 40, 0},
            {QStringLiteral("VALOR"), QStringLiteral("Valor"), true, 0, TipoCampo::Real, 0, 1},
            {QStringLiteral("DATA"), QStringLiteral("Data/Hora"), true, 0, TipoCampo::DataHora, 0, 0},
            {QStringLiteral("ATIVO"), QStringLiteral("Ativo"), true, 0, TipoCampo::Booleano, 0, 0},
            {QStringLiteral("OBS"), QStringLiteral("Observação"), true, 0, TipoCampo::TextoLongo, 0, 0},
            {QStringLiteral("PEQUENO"), QStringLiteral("Pequeno"), true, 0, TipoCampo::Inteiro, 0, 1},
            {QStringLiteral("FOTO"), QStringLiteral("Foto"), true, 0, TipoCampo::Binario, 0, 0},
        };
    }

    void abre(const QString& sql = QStringLiteral("SELECT * FROM CLIENTES"), QList<ColunaGrade> cols = colunas())
    {
        ASSERT_TRUE(rs.Open(db(), sql)) << qPrintable(rs.UltimoErro().text());
        grade.defineDados(&rs, cols);
    }

    QList<QVariant> valores(const QString& campo)
    {
        QList<QVariant> v;
        // The walk moves the shared recordset, so the row is remembered first; a negative mark
        // means there is no row to go back to, and the recordset then stays at its end.
        const Recordset::Bookmark marca = rs.bookmark();
        for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext())
            v << rs.Valor(campo);
        if (marca >= 0)
            rs.IrPara(marca);
        return v;
    }

    Recordset rs;
    GradeTabela grade;
    RegistroMemoria registro;
    DialogosRoteiro dialogos{true};
};
