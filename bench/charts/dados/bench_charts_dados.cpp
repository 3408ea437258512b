// Figures of the measurement charts' build on an embedded database in a temporary folder:
//   bench_charts_dados [rows]   (one-minute rows of one equipment; 525600, a year, by default)
// Ten equipment share the table; one holds the year. Printed: Executar of every quantity
// for a Período of the whole year and for Anual, a one-day zoom, and the superposed chart
// of four quantities, with the process's peak memory after each. Each case runs three
// times; the best wall time and the process's CPU time of that run are printed (the CPU
// time holds better than the wall time on a busy machine). The year's builds are printed
// beside the engine's own read of their query in the same run (a minimal loop on the
// client library, best of three): only that ratio is comparable between runs.
#include "../BancoGraficosBench.h"
#include "MontaGraf.h"

#include <QApplication>
#include <QSqlQuery>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sys/resource.h>

using namespace dadosGraf;

namespace {

void Povoa(QSqlDatabase db, int equip, qint64 n)
{
    db.transaction();
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO MEDIDAS (COD_EQUIP,CLIENTE,DATA,CODIGO,FREQ,VR,CR,FPR,VS,CS,FPS,VT,CT,FPT)"
                             " VALUES (?,'',?,'01',?,?,?,?,?,?,?,?,?,?)"));
    const QDateTime inicio(QDate(2023, 1, 1), QTime(0, 0));
    for (qint64 i = 0; i < n; ++i) {
        const double c = 20 + 15 * std::sin(i / 300.0);
        q.addBindValue(equip);
        q.addBindValue(inicio.addSecs(60 * i));
        q.addBindValue(60.0);
        for (int k = 0; k < 3; ++k) {
            q.addBindValue(220.0 + k + (i % 7));
            q.addBindValue(c + k);
            q.addBindValue(-0.85 + 0.01 * (i % 10));
        }
        if (!q.exec())
            FalhaBench("insert", q.lastError());
    }
    db.commit();
}

// CPU time of the whole process (every thread, the embedded engine's too), in ms.
double CpuMs()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;
}

PedidoGraf Pedido(TipoPeriodo tipo, const QDateTime& a, const QDateTime& b)
{
    PedidoGraf p;
    p.equip.codEquip = 1;
    p.equip.serie = QStringLiteral("1");
    p.equip.modelo = QStringLiteral("KM4300T");
    p.equip.eveFalta = QStringLiteral("02");
    p.equip.eveRetorno = QStringLiteral("03");
    p.cfg.vSel = QString(32, u'1');
    p.cfg.vFases = QStringLiteral("1111");
    p.tipo = tipo;
    p.inicio = a;
    p.fim = b;
    for (int n = 1; n <= kQuantidades; ++n)
        if (!QuantidadeSemFonte(n))
            p.quantidades.insert(n);
    return p;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    BancoGraficosBench banco(argc, argv, 525600, 2000, Povoa);
    QSqlDatabase& db = banco.db;
    const qint64 linhas = banco.linhas;
    std::printf("rows of equipment 1: %lld (set-up %.0f ms)\n", (long long)linhas, Ms(banco.preparo));

    const QDateTime a(QDate(2023, 1, 1), QTime(0, 0)), b(QDate(2023, 12, 31), QTime(23, 59, 59));
    struct Caso {
        const char* nome;
        PedidoGraf p;
        bool sobreposto;
    } casos[] = {
        {"Executar, every quantity, Periodo of the year", Pedido(TipoPeriodo::Periodo, a, b), false},
        {"Executar, every quantity, Anual", Pedido(TipoPeriodo::Anual, a, b), false},
        {"zoom to one day", Pedido(TipoPeriodo::Periodo, QDateTime(QDate(2023, 6, 14), QTime(0, 0)),
                                   QDateTime(QDate(2023, 6, 14), QTime(23, 59, 59))), false},
        {"superposed, 4 quantities, Periodo of the year", Pedido(TipoPeriodo::Periodo, a, b), true},
    };
    casos[2].p.bZoom = true;
    casos[3].p.cfg.vSel = QStringLiteral("1101100000000000000000000");
    // The engine's own read of the builds' query over the year.
    double direto = 1e18;
    qint64 linhasDireto = 0;
    for (int vez = 0; vez < 3; ++vez) {
        double ms = 0;
        linhasDireto = direto::LeTudo(
            db,
            QStringLiteral("SELECT DATEDIFF(SECOND FROM CAST(? AS TIMESTAMP) TO DATA), CODIGO, VR, VS, VT, CR, CS, CT, "
                           "FPR, FPS, FPT, FREQ FROM MEDIDAS WHERE COD_EQUIP=? AND DATA>=? AND DATA<=? "
                           "ORDER BY DATA, CODIGO"),
            {a, 1, a, b}, &ms);
        direto = std::min(direto, ms);
    }
    std::printf("%-50s %6.0f ms  %8lld rows\n", "the engine's read of the query, directly", direto,
                (long long)linhasDireto);
    int caso = 0;
    for (auto& c : casos) {
        std::int64_t lidas = 0;
        qint64 melhor = -1;
        double cpuMelhor = 0;
        for (int vez = 0; vez < 3; ++vez) {
            const double cpu0 = CpuMs();
            const qint64 ms = Ms([&] {
                const ResultadoMontagem r = c.sobreposto ? MontaGrafSPMed(db, c.p) : MontaGrafMed(db, c.p);
                lidas = r.linhas;
            });
            const double cpu = CpuMs() - cpu0;
            if (melhor < 0 || ms < melhor) {
                melhor = ms;
                cpuMelhor = cpu;
            }
        }
        std::printf("%-50s %6lld ms (cpu %6.0f ms)  %8lld rows  peak %ld KiB\n", c.nome, (long long)melhor,
                    cpuMelhor, (long long)lidas, PicoKb());
        if (caso++ < 2)
            std::printf("%-50s %6.2fx the engine's read (goal <= 1.3x)\n", "", double(melhor) / direto);
    }

    // Cancel: the screen's Cancel is seen at the build's next progress step; from the
    // request to the build's return the goal is under 100 ms (best of three).
    qint64 cancelMelhor = -1;
    for (int vez = 0; vez < 3; ++vez) {
        QElapsedTimer desde;
        PedidoGraf p = Pedido(TipoPeriodo::Periodo, a, b);
        const ResultadoMontagem r = MontaGrafMed(db, p, [&](int percentual) {
            if (percentual >= 10 && !desde.isValid())
                desde.start();
            return desde.isValid();
        });
        const qint64 ms = desde.isValid() ? desde.elapsed() : -1;
        if (r.cancelado && (cancelMelhor < 0 || ms < cancelMelhor))
            cancelMelhor = ms;
    }
    std::printf("%-50s %6lld ms (goal < 100 ms)\n", "cancel at 10 %, build returned after", (long long)cancelMelhor);
    return 0;
}
