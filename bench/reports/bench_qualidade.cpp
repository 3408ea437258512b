// Figures of the voltage-quality preparation over a year of one-minute measurement rows
// (525,600) of one equipment: interval, bands, durations, histogram and chart from one
// ordered read of MEDIDAS (goal: under 10 s).
//   bench_qualidade [rows]          (default 525600)
#include "BancoBench.h"
#include "QualidadeEnergia.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <cstdio>

// The goal is not enforced: the exit code is 1 only when the preparation fails, and a slow run
// still returns 0.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AmbienteBench ambiente;
    const int linhas = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 525600;

    QSqlDatabase db = NovoBancoBench(ambiente.arquivo(QStringLiteral("bench.fdb")));
    // VR runs from 200 to 236 and so crosses the limits 201, 232, 233 and 234 of the bands row
    // below, while VS (215 to 225) and VT (217 to 221) stay between 201 and 232. Changing these
    // ranges changes how many rows fall in each band.
    PreencheMedidasPorMinuto(db, linhas,
                             QStringLiteral("COD_EQUIP, CLIENTE, DATA, CODIGO, VR, VS, VT, TN, TP, LIGACAO"),
                             QStringLiteral("1, 'C01', DATEADD(:I MINUTE TO TIMESTAMP '2025-01-01 00:00:00'), '01', "
                                            "200 + MOD(:I, 37), 215 + MOD(:I, 11), 221 - MOD(:I, 5), 220, 1, 'Y'"));
    {
        QSqlQuery q(db);
        // NOMINAL is the same 220 that the rows carry in TN.
        if (!q.exec(QStringLiteral("INSERT INTO TFXTENSAO (SISTEMA,NOMINAL,PRECAR1,PRECAR2,PRECAR3,PRECAR4,CRIT1,CRIT2,"
                                   "CRIT3,CRIT4,DRPM,DRCM) VALUES ('T',220,191,201,232,233,0,190,234,999,3,0.5)")))
            FalhaBench("bands", q.lastError());
    }
    QElapsedTimer t;
    t.start();

    modRelat::PedidoQuali p;
    p.codEquip = 1;
    p.inicio = QDateTime(QDate(2025, 1, 1), QTime(0, 0));
    p.fim = QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59));
    p.fatura = QStringLiteral("1000,00");
    p.multTap = QStringLiteral("1,00");
    modRelat::ResultadoQuali r;
    // Restarted so that filling in the request is not timed.
    t.restart();
    if (!modRelat::Cria_RelQuali(p, ambiente.dialogos(), &r)) {
        std::fprintf(stderr, "preparation failed\n");
        return 1;
    }
    const double ms = Ms(t);
    // The rate uses the number of rows asked for, not a count returned by the preparation: 525,600
    // rows in 5,000 ms print as 105,120 rows/s.
    std::printf("RELQUALI preparation: %.0f ms, %.0f rows/s (peak %ld KiB)\n", ms, linhas / (ms / 1000.0), PicoKb());
    std::printf("interval %d min, DRP %.3f %%, DRC %.3f %%, compensation %.4f %%\n", r.intervalo, r.compensacao.drp,
                r.compensacao.drc, r.compensacao.pdesc);
    return 0;
}
