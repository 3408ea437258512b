#pragma once
// The native statements' tests on a real Firebird database: a table of every kind of column
// (NT_TIPOS), and a row's values as the restore's reading thread hands them over.
#include "BancoTeste.h"
#include "Dialeto.h"
#include "Nativo.h"

#include <QSqlError>
#include <QSqlQuery>
#include <cstring>

class NativoTeste : public TesteComBanco
{
protected:
    void SetUp() override
    {
        TesteComBanco::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(ExecutaSQL(banco->db(), QStringLiteral(
            "CREATE TABLE NT_TIPOS (ID INTEGER NOT NULL PRIMARY KEY, P SMALLINT, I INTEGER, G BIGINT,"
            " D DOUBLE PRECISION, F FLOAT, N2 NUMERIC(15,2), N3 NUMERIC(18,3), N9 NUMERIC(9,2), DC DECIMAL(10,4),"
            " T TIMESTAMP, DT DATE, H TIME, V VARCHAR(20), C CHAR(5), B BOOLEAN, M BLOB SUB_TYPE TEXT)")));
    }
    QSqlDatabase db() const { return banco->db(); }

    // Rows written by the Qt driver, read back both ways.
    void InsereQt(const QVariantList& valores)
    {
        QSqlQuery q(db());
        ASSERT_TRUE(q.prepare(QStringLiteral("INSERT INTO NT_TIPOS (ID,P,I,G,D,F,N2,N3,N9,DC,T,DT,H,V,C,B,M)"
                                             " VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)")));
        for (const QVariant& v : valores)
            q.addBindValue(v);
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }
};

inline bool MesmoBit(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A row's value of each kind as the restore's reading thread hands it over.
inline nativo::ValorLinha LinhaInteiro(qint64 n)
{
    nativo::ValorLinha v{nativo::ValorLinha::Forma::Inteiro};
    v.numero = n;
    return v;
}

inline nativo::ValorLinha LinhaEscalada(qint64 n, int decimais)
{
    nativo::ValorLinha v{nativo::ValorLinha::Forma::Escalado};
    v.numero = n;
    v.decimais = static_cast<unsigned char>(decimais);
    return v;
}

inline nativo::ValorLinha LinhaInstante(qint64 n)
{
    nativo::ValorLinha v{nativo::ValorLinha::Forma::Instante};
    v.numero = n;
    return v;
}
