// Figures of the energy-cost preparation over a year of one-minute measurement rows
// (525,600) of one equipment: the cost row in the blue group, one forward pass over
// MEDIDAS (goal: under 10 s).
//   bench_custos [rows]          (default 525600)
#include "BancoBench.h"
#include "CustosEnergia.h"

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
                                            "LIGACAO"),
                             QStringLiteral("1, 'C01', DATEADD(:I MINUTE TO TIMESTAMP '2025-01-01 00:00:00'), IIF(MOD(:I, "
                                            "10007) = 0, '24', '01'), 220 + MOD(:I, 13), 219 + MOD(:I, 7), 221 - MOD(:I, "
                                            "5), MOD(:I * 7, 501) / 10.0, MOD(:I * 3, 401) / 10.0, MOD(:I, 50), -0.85, "
                                            "0.9, 0.95, 'Y'"));
    QElapsedTimer t;
    t.start();

    modRelat::RegistroTarifa r;
    r.vgClassif = 3;
    r.vgTarifaCFP = 0.3;
    r.vgTarifaCPT = 1.5;
    r.vgDemandaContFP = 20;
    r.vgDemandaContPT = 30;
    modRelat::PedidoCusto p;
    p.equip = {1, QStringLiteral("00001"), QStringLiteral("KM4100T"), QStringLiteral("Bench")};
    p.inicio = QDateTime(QDate(2025, 1, 1), QTime(0, 0));
    p.fim = QDateTime(QDate(2026, 1, 1), QTime(0, 0));
    p.pt = {QString(), QStringLiteral("18:00:00"), QStringLiteral("21:00:00"), QString(), QString()};
    p.tarifa = r;
    t.restart();
    if (!modRelat::Cria_RTarifas(p, ambiente.dialogos())) {
        std::fprintf(stderr, "preparation failed\n");
        return 1;
    }
    std::printf("RELCUSTO preparation: %.0f ms (peak %ld KiB)\n", Ms(t), PicoKb());
    QSqlQuery q(db);
    if (q.exec(QStringLiteral("SELECT CONSUMO_FP, CONSUMO_FP2, CONSUMO_PT, CONSUMO_PT2, DEMANDA_FP, DEMANDA_PT "
                              "FROM TMP_REL_CONSUMO")) && q.next())
        std::printf("row: %.1f %.1f %.2f %.2f kWh, demands %.2f %.2f kW\n", q.value(0).toDouble(), q.value(1).toDouble(),
                    q.value(2).toDouble(), q.value(3).toDouble(), q.value(4).toDouble(), q.value(5).toDouble());
    return 0;
}
