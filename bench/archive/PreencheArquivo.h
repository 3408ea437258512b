#pragma once
// The dead archive both archive benchmarks start from: one client, equipment 1 and N
// MEDIDAS and N CH rows, one a minute from 2016-01-01 00:00.
#include "BancoBench.h"

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>

// Fills the tables in one transaction; colunasCH are the CH columns given a value (each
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
    db.transaction();
    if (!q.exec(QStringLiteral(
            "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %1) DO BEGIN "
            "INSERT INTO MEDIDAS (COD_EQUIP, CLIENTE, DATA, CODIGO, TP, FREQ, VR, VS, VT, CR, CS, CT, FPR, FPS, FPT, "
            "DEM_ATIVA, CONS_ATIVO, TN, LIGACAO, MODO) "
            "VALUES (1, '001', DATEADD(:I MINUTE TO TIMESTAMP '2016-01-01 00:00:00'), '01', 1, 60, "
            "220 + MOD(:I, 13), 219 + MOD(:I, 7), 221 - MOD(:I, 5), MOD(:I * 7, 501) / 10.0, MOD(:I * 3, 401) / 10.0, "
            "MOD(:I, 50), MOD(:I, 1000) / 1000.0, 0.92, 0.875, MOD(:I, 100000) / 10.0, :I * 1.5, 7, 'Y', 1); "
            "I = I + 1; END END")
                    .arg(linhas)))
        FalhaBench("MEDIDAS", q.lastError());
    QStringList valores;
    for (int i = 0; i < colunasCH.size(); ++i)
        valores << QStringLiteral("MOD(:I + %1, 997) / 10.0").arg(i + 1);
    if (!q.exec(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %1) DO BEGIN "
                               "INSERT INTO CH (COD_EQUIP, CLIENTE, DATA, %2) "
                               "VALUES (1, '001', DATEADD(:I MINUTE TO TIMESTAMP '2016-01-01 00:00:00'), %3); "
                               "I = I + 1; END END")
                    .arg(linhas)
                    .arg(colunasCH.join(QLatin1Char(',')), valores.join(QLatin1Char(',')))))
        FalhaBench("CH", q.lastError());
    db.commit();
    return Ms(t) / 1000.0;
}
