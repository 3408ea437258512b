// Figures of the computed charts' build on an embedded database in a temporary folder:
//   bench_charts_calc [rows]   (one-minute MEDIDAS rows of one equipment; 525600, a year)
// Ten equipment share MEDIDAS; the charted one also holds a year of 15-minute CH,
// MED_CONSUMO (two channels) and MOV_ED rows. Printed per case: the best of three wall
// times, the CPU time of that run and the rows read.
#include "../BancoGraficosBench.h"
#include "MontaGrafPotencia.h"
#include "MontaGrafSerie.h"

#include <QApplication>
#include <QSqlQuery>
#include <cmath>
#include <cstdio>
#include <functional>
#include <sys/resource.h>

using namespace dadosGraf;

namespace {

const QDateTime kInicio(QDate(2023, 1, 1), QTime(0, 0));

// Fills MEDIDAS with one row a minute from kInicio, all with CODIGO '01'. The values depend only
// on the row index, so every run charts the same data.
void Povoa(QSqlDatabase db, int equip, qint64 n)
{
    db.transaction();
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO MEDIDAS (COD_EQUIP,CLIENTE,DATA,CODIGO,VR,CR,FPR,VS,CS,FPS,VT,CT,FPT)"
                             " VALUES (?,'',?,'01',?,?,?,?,?,?,?,?,?)"));
    for (qint64 i = 0; i < n; ++i) {
        // The sine keeps c between 5 and 35 and takes about 1,885 rows, some 31 hours, to come
        // round, so the curves vary within a day and between days.
        const double c = 20 + 15 * std::sin(i / 300.0);
        q.addBindValue(equip);
        q.addBindValue(kInicio.addSecs(60 * i));
        // Binding is by position: each pass supplies one VR, CR, FPR group in the column order of
        // the INSERT. The first value runs from 220 to 228 and the third from -0.85 to -0.76.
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

// Each of the n steps writes one CH row, two MED_CONSUMO rows and one MOV_ED row at the same
// instant, 15 minutes after the step before. The three prepared queries share one transaction.
void PovoaRegistros(QSqlDatabase db, int equip, qint64 n)
{
    db.transaction();
    QSqlQuery ch(db), cons(db), ed(db);
    QString sql = QStringLiteral("INSERT INTO CH (COD_EQUIP,CLIENTE,DATA");
    QString valores = QStringLiteral(" VALUES (?,'',?");
    // Two prefixes, eight orders and three suffixes make 48 columns, the count that the binding
    // loop below must match.
    for (const char* pre : {"CHV_", "CHC_"})
        for (const QString& o : {QStringLiteral("T"), QStringLiteral("3"), QStringLiteral("5"), QStringLiteral("7"),
                                 QStringLiteral("9"), QStringLiteral("11"), QStringLiteral("13"), QStringLiteral("15")})
            for (const char* f : {"R", "S", "T"}) {
                sql += QStringLiteral(",") + QLatin1String(pre) + o + QLatin1String(f);
                valores += QStringLiteral(",?");
            }
    ch.prepare(sql + QStringLiteral(")") + valores + QStringLiteral(")"));
    cons.prepare(QStringLiteral("INSERT INTO MED_CONSUMO (COD_EQUIP,CLIENTE,DATA,PORTA,CONS_ATIVO,CONS_REATIVO,"
                                "CONS_ATIVO_FORNECIDO,CONS_REATIVO_FORNECIDO) VALUES (?,'',?,?,?,?,?,?)"));
    ed.prepare(QStringLiteral("INSERT INTO MOV_ED (COD_EQUIP,CLIENTE,DATA,VOLUME_1,VAZAO_1,VOLUME_2,VAZAO_2)"
                              " VALUES (?,'',?,?,?,?,?)"));
    for (qint64 i = 0; i < n; ++i) {
        const QDateTime t = kInicio.addSecs(900 * i);
        ch.addBindValue(equip);
        ch.addBindValue(t);
        for (int k = 0; k < 48; ++k)
            ch.addBindValue(1 + (i + k) % 50 / 10.0);
        if (!ch.exec())
            FalhaBench("insert CH", ch.lastError());
        for (int porta = 1; porta <= 2; ++porta) {
            cons.addBindValue(equip);
            cons.addBindValue(t);
            cons.addBindValue(porta);
            // The four values grow with time, faster on the second channel: at i = 10, porta 1
            // gets 10 to 13 and porta 2 gets 20 to 23.
            for (int k = 0; k < 4; ++k)
                cons.addBindValue(double(i * porta + k));
            if (!cons.exec())
                FalhaBench("insert MED_CONSUMO", cons.lastError());
        }
        ed.addBindValue(equip);
        ed.addBindValue(t);
        // The volumes rise by 1 and 2 per row, while the flows cycle through ten values, 0.10 to
        // 0.19 and 0.20 to 0.29.
        ed.addBindValue(double(i));
        ed.addBindValue(0.1 + (i % 10) / 100.0);
        ed.addBindValue(double(2 * i));
        ed.addBindValue(0.2 + (i % 10) / 100.0);
        if (!ed.exec())
            FalhaBench("insert MOV_ED", ed.lastError());
    }
    db.commit();
}

// User plus system time of the whole process since it started, all threads included, so only the
// difference of two calls measures a case, and it can exceed the wall time. For example, 2 s and
// 500,000 µs give 2,500 ms.
double CpuMs()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;
}

// Builds the same request for either period type: equipment 1, which holds the large fill, from
// kInicio to the last second of 2023. Only tipo differs, so the two demand cases cover the same
// rows.
PedidoGraf Pedido(TipoPeriodo tipo)
{
    PedidoGraf p;
    p.equip.codEquip = 1;
    p.equip.serie = QStringLiteral("1");
    p.equip.modelo = QStringLiteral("KM4300T");
    // Povoa writes only CODIGO '01', so no MEDIDAS row carries either of these event codes.
    p.equip.eveFalta = QStringLiteral("02");
    p.equip.eveRetorno = QStringLiteral("03");
    p.cfg.vFases = QStringLiteral("1111");
    p.cfg.pt = {QString(), QStringLiteral("18:00:00"), QStringLiteral("21:00:00"), QStringLiteral("00:00:00"),
                QStringLiteral("00:00:00")};
    p.tipo = tipo;
    p.inicio = kInicio;
    p.fim = QDateTime(QDate(2023, 12, 31), QTime(23, 59, 59));
    return p;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    BancoGraficosBench banco(argc, argv, 525600, 2000, Povoa);
    QSqlDatabase& db = banco.db;
    const qint64 linhas = banco.linhas;
    // One register row per 15 one-minute rows covers the same span: 525,600 / 15 = 35,040. This
    // runs before the set-up time is printed, so that figure includes it.
    PovoaRegistros(db, 1, linhas / 15);
    std::printf("MEDIDAS rows of equipment 1: %lld, register rows %lld (set-up %.0f ms)\n", (long long)linhas,
                (long long)(linhas / 15), Ms(banco.preparo));

    // The cases below capture these requests by reference, so both must outlive the table.
    const PedidoGraf periodo = Pedido(TipoPeriodo::Periodo), anual = Pedido(TipoPeriodo::Anual);
    const struct {
        const char* nome;
        std::function<ResultadoMontagem()> monta;
    } casos[] = {
        {"read only, 9 columns", [&] {
             auto f = AbreCalcOuFalha(db, TabelaCalc::Medidas, periodo.equip, periodo.inicio, periodo.fim, ColunasDemanda(false));
             LinhaCalc l; ResultadoMontagem r; while (f->Proxima(l)) ++r.linhas; return r; }},
        {"demand, both graphs, Periodo of the year", [&] { return MontaGrafDem(db, periodo, {}, {1, 2}); }},
        {"demand, both graphs, Anual", [&] { return MontaGrafDem(db, anual, {}, {1, 2}); }},
        {"simulation, both graphs, Periodo of the year", [&] { return MontaGrafSim(db, periodo, 3.5); }},
        {"harmonics, 8 tabs, Periodo of the year",
         [&] { return MontaGrafCH(db, periodo, 0, 3, {1, 2, 3, 4, 5, 6, 7, 8}); }},
        {"consumption, 4 tabs, Periodo of the year", [&] { return MontaGrafConsCol(db, periodo, {1, 2, 3, 4}); }},
        {"digital inputs, 6 graphs, Periodo of the year",
         [&] { return MontaGrafED(db, periodo, {1, 2, 3, 4, 5, 6}); }},
    };
    for (const auto& c : casos) {
        std::int64_t lidas = 0;
        // A negative value means no run has been kept yet, so the first one is always taken, even
        // at 0 ms.
        qint64 melhor = -1;
        double cpuMelhor = 0;
        for (int vez = 0; vez < 3; ++vez) {
            const double cpu0 = CpuMs();
            const qint64 ms = Ms([&] { lidas = c.monta().linhas; });
            const double cpu = CpuMs() - cpu0;
            // The CPU time kept belongs to the run with the shortest wall time and need not be the
            // lowest: wall/CPU pairs of 120/300, 100/350 and 110/290 print 100 and 350.
            if (melhor < 0 || ms < melhor) {
                melhor = ms;
                cpuMelhor = cpu;
            }
        }
        std::printf("%-50s %6lld ms (cpu %6.0f ms)  %8lld rows  peak %ld KiB\n", c.nome, (long long)melhor, cpuMelhor,
                    (long long)lidas, PicoKb());
    }
    return 0;
}
