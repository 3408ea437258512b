#pragma once
// The engine's own figure beside a preparation's: a native read of the query the
// measurement preparations read, every column into a number.
#include "BancoBench.h"
#include "Nativo.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <cstdio>

// Reads the rows of equipment `cod` from `inicio` to `fim`, adding every column into
// `soma`; gives how many rows it read.
inline qint64 LeMedidasNativo(QSqlDatabase db, qint32 cod, const QDateTime& inicio, const QDateTime& fim, double& soma)
{
    nativo::Leitura r(db);
    if (!r.prepara(QStringLiteral("SELECT CLIENTE,COD_EQUIP,DATA,CODIGO,VR,CR,FPR,VS,CS,FPS,VT,CT,FPT,DEM_ATIVA,"
                                  "DEM_REATIVA,CONS_ATIVO,CONS_REATIVO,GERAC_R,GERAC_S,GERAC_T FROM MEDIDAS WHERE DATA "
                                  "BETWEEN ? AND ? AND COD_EQUIP=? ORDER BY CLIENTE,DATA,CODIGO")))
        FalhaBench("direct read", r.erro());
    r.ligaDataHora(0, inicio);
    r.ligaDataHora(1, fim);
    r.ligaInteiro(2, cod);
    if (!r.executa())
        FalhaBench("direct read", r.erro());
    qint64 n = 0;
    while (r.proxima()) {
        soma += double(r.msecs(2)) + r.texto(0).size() + r.texto(3).size();
        for (int i = 4; i < 20; ++i)
            soma += r.nulo(i) ? 0.0 : r.real(i);
        ++n;
    }
    return n;
}

// The read of equipment 1 from `inicio` to `fim`, printed; its milliseconds.
inline double LeituraDiretaMedidas(QSqlDatabase db, const QDateTime& inicio, const QDateTime& fim)
{
    QElapsedTimer t;
    t.start();
    double soma = 0;
    const qint64 n = LeMedidasNativo(db, 1, inicio, fim, soma);
    const double direto = Ms(t);
    std::printf("direct: native read of the query, %lld rows in %.0f ms (%.0f rows/s) [%g]\n",
                static_cast<long long>(n), direto, direto > 0 ? n / (direto / 1000.0) : 0.0, soma);
    return direto;
}
