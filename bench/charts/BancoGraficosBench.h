#pragma once
// The set-up the chart benchmarks share (after the application object): an embedded
// database in a private temporary folder where equipment 1 holds the rows asked for on
// the command line (`padrao` without an argument) and equipment 2 to 10 `outras` each,
// written by povoa(db, equipment, rows). The clock runs from before the first row.
#include "BancoBench.h"

#include <QElapsedTimer>
#include <QString>

struct BancoGraficosBench {
    AmbienteBench ambiente;
    QSqlDatabase db;
    qint64 linhas;
    QElapsedTimer preparo;

    template <class Povoa>
    BancoGraficosBench(int argc, char** argv, qint64 padrao, qint64 outras, Povoa&& povoa)
        : db(NovoBancoBench(ambiente.arquivo(QStringLiteral("bench.fdb")))),
          linhas(argc > 1 ? QString::fromLatin1(argv[1]).toLongLong() : padrao)
    {
        preparo.start();
        povoa(db, 1, linhas);
        for (int e = 2; e <= 10; ++e)
            povoa(db, e, outras);
    }
};
