// Figures of the measurement and demand preparation over a year of one-minute
// measurement rows (525,600) of one three-phase equipment: rows per second of each mode
// (goal: each under 10 s, one forward pass over MEDIDAS, one transaction).
//   bench_medidas [rows]          (default 525600)
#include "BancoBench.h"
#include "RelMedidas.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <cstdio>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AmbienteBench ambiente;
    const int linhas = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 525600;

    QSqlDatabase db = NovoBancoBench(ambiente.arquivo(QStringLiteral("bench.fdb")));
    PreencheMedidasPorMinuto(db, linhas,
                             QStringLiteral("COD_EQUIP, CLIENTE, DATA, CODIGO, VR, VS, VT, CR, CS, CT, FPR, FPS, FPT, "
                                            "FREQ, TP, LIGACAO"),
                             QStringLiteral("1, '000', DATEADD(:I MINUTE TO TIMESTAMP '2025-01-01 00:00:00'), IIF(MOD(:I, "
                                            "10007) = 0, '05', '01'), 220 + MOD(:I, 13), 219 + MOD(:I, 7), 221 - MOD(:I, "
                                            "5), MOD(:I * 7, 501) / 10.0, MOD(:I * 3, 401) / 10.0, MOD(:I, 50), -0.85, "
                                            "0.9, 0.95, 60, 1, 'Y'"));
    QElapsedTimer t;
    t.start();

    for (bool demanda : {false, true}) {
        modRelat::PedidoMedidas p;
        p.codEquip = 1;
        p.inicio = QDateTime(QDate(2025, 1, 1), QTime(0, 0));
        p.fim = QDateTime(QDate(2026, 1, 1), QTime(0, 0));
        p.demanda = demanda;
        p.trifasico = true;
        p.integra = 15;
        p.pt = {QString(), QStringLiteral("18:00:00"), QStringLiteral("21:00:00"), QString(), QString()};
        p.vSel = QString(32, u'1');
        p.titulo = QStringLiteral("Bench");
        t.restart();
        if (!modRelat::Cria_RMed(p, ambiente.dialogos())) {
            std::fprintf(stderr, "preparation failed\n");
            return 1;
        }
        const double ms = Ms(t);
        QSqlQuery q(db);
        const qint64 escritas = q.exec(QStringLiteral("SELECT COUNT(*) FROM TMP_REL_MED")) && q.next() ? q.value(0).toLongLong() : -1;
        std::printf("%s: %lld rows written in %.0f ms (%.0f rows/s, peak %ld KiB)\n", demanda ? "DEMANDA" : "MED",
                    static_cast<long long>(escritas), ms, ms > 0 ? linhas / (ms / 1000.0) : 0.0, PicoKb());
    }
    return 0;
}
