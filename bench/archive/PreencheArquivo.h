#pragma once
// The dead archive both archive benchmarks start from: one client, equipment 1 and N
// MEDIDAS and N CH rows, one a minute from 2016-01-01 00:00.
#include "BancoBench.h"

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>

#include <algorithm>

// Fills the tables; colunasCH are the CH columns given a value (each
// a different one of every row). Gives the seconds the rows took.
inline double PreencheArquivoMorto(QSqlDatabase db, int linhas, const QStringList& colunasCH)
{
    QSqlQuery q(db);
    for (const char* sql : {"INSERT INTO CLIENTES (CODIGO,NOME) VALUES ('001','Cliente')",
                            "INSERT INTO EQUIP (CODIGO,REF,SERIE) VALUES (1,'KM4100T','000123')"})
        if (!q.exec(QString::fromLatin1(sql)))
            FalhaBench(sql, q.lastError());
    QElapsedTimer t;
    t.start();
    // In blocks of rows, each its own statement and transaction, so no one transaction
    // holds a million new rows.
    constexpr int LinhasPorBloco = 50000;
    const auto emBlocos = [&](const char* tabela, const QString& bloco) {
        for (int inicio = 0; inicio < linhas; inicio += LinhasPorBloco) {
            db.transaction();
            if (!q.exec(bloco.arg(inicio).arg(std::min(linhas, inicio + LinhasPorBloco))))
                FalhaBench(tabela, q.lastError());
            db.commit();
        }
    };
    emBlocos("MEDIDAS",
             QStringLiteral(
                 "EXECUTE BLOCK AS DECLARE I INTEGER = %1; BEGIN WHILE (I < %2) DO BEGIN "
                 "INSERT INTO MEDIDAS (COD_EQUIP, CLIENTE, DATA, CODIGO, TP, FREQ, VR, VS, VT, CR, CS, CT, FPR, FPS, FPT, "
                 "DEM_ATIVA, CONS_ATIVO, TN, LIGACAO, MODO) "
                 "VALUES (1, '001', DATEADD(:I MINUTE TO TIMESTAMP '2016-01-01 00:00:00'), '01', 1, 60, "
                 "220 + MOD(:I, 13), 219 + MOD(:I, 7), 221 - MOD(:I, 5), MOD(:I * 7, 501) / 10.0, MOD(:I * 3, 401) / 10.0, "
                 "MOD(:I, 50), MOD(:I, 1000) / 1000.0, 0.92, 0.875, MOD(:I, 100000) / 10.0, :I * 1.5, 7, 'Y', 1); "
                 "I = I + 1; END END"));
    QStringList valores;
    for (int i = 0; i < colunasCH.size(); ++i)
        valores << QStringLiteral("MOD(:I + %1, 997) / 10.0").arg(i + 1);
    emBlocos("CH", QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = %1; BEGIN WHILE (I < %2) DO BEGIN "
                                  "INSERT INTO CH (COD_EQUIP, CLIENTE, DATA, ")
                       + colunasCH.join(QLatin1Char(','))
                       + QStringLiteral(") VALUES (1, '001', DATEADD(:I MINUTE TO TIMESTAMP '2016-01-01 00:00:00'), ")
                       + valores.join(QLatin1Char(',')) + QStringLiteral("); I = I + 1; END END"));
    return Ms(t) / 1000.0;
}
