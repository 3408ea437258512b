// Figures of the momentary harmonic screen's row navigator over a year of 15-minute CH
// rows (35,040) of one equipment among ten: reading the period once, then moving row by
// row (each move reads the one row it lands on). Prints the period read and the mean and
// worst move.
//   bench_grafch2 [rows]
#include "BancoGraficosBench.h"
#include "HarmonicosMomento.h"

#include <QApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <cstdio>

namespace {

const QDateTime kInicio(QDate(2023, 1, 1), QTime(0, 0));

void Povoa(QSqlDatabase db, int equip, qint64 n)
{
    // One transaction spans all n inserts, so the set-up does not pay for a commit per row.
    db.transaction();
    QString sql = QStringLiteral("INSERT INTO CH (COD_EQUIP,CLIENTE,DATA");
    QString valores = QStringLiteral(" VALUES (?,'',?");
    // Two prefixes, 25 odd orders and three suffixes give 150 columns, with order 1 written as T:
    // CHV_TR, CHV_TS, CHV_TT, CHV_3R and so on. Each name adds one placeholder, so a change here
    // must also change the 150 values bound per row.
    for (const char* pre : {"CHV_", "CHC_"})
        for (int o = 1; o <= 49; o += 2)
            for (const char* f : {"R", "S", "T"}) {
                sql += QLatin1Char(',') + QLatin1String(pre) + (o == 1 ? QStringLiteral("T") : QString::number(o)) +
                       QLatin1String(f);
                valores += QStringLiteral(",?");
            }
    QSqlQuery q(db);
    q.prepare(sql + QLatin1Char(')') + valores + QLatin1Char(')'));
    for (qint64 i = 0; i < n; ++i) {
        q.addBindValue(equip);
        // Row i lies 900 * i seconds after the start: 35,040 rows are 365 days of 96, the last at
        // 23:45 on 31 December 2023.
        q.addBindValue(kInicio.addSecs(900 * i));
        // The values run from 1.0 to 5.9 and repeat every 50 steps: i = 3 and k = 49 give 52 % 50
        // = 2, hence 1.2.
        for (int k = 0; k < 150; ++k)
            q.addBindValue(1 + (i + k) % 50 / 10.0);
        if (!q.exec())
            FalhaBench("insert CH", q.lastError());
    }
    db.commit();
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    BancoGraficosBench banco(argc, argv, 35040, 500, Povoa);
    QSqlDatabase& db = banco.db;
    const qint64 linhas = banco.linhas;
    std::printf("CH rows of equipment 1: %lld (set-up %.0f ms)\n", (long long)linhas, Ms(banco.preparo));
    QElapsedTimer t;

    using namespace harmonicosMomento;
    const auto colunas = Colunas(Modelo{3, true, 49}, QStringLiteral("1111"));
    Navegador nav;
    t.restart();
    if (!nav.consulta(db, 1, QString(), kInicio, kInicio.addYears(1)))
        FalhaBench("period", db.lastError());
    std::printf("%-40s %8.1f ms  %d rows\n", "period read (keys)", Ms(t), nav.total());

    std::vector<std::vector<double>> v;
    double soma = 0, pior = 0;
    const int movimentos = std::min(2000, nav.total());
    // The first pass reads the row where the navigator stands after consulta; later passes time
    // the step together with its read.
    for (int i = 0; i < movimentos; ++i) {
        t.restart();
        if (i > 0)
            nav.proximo();
        if (!nav.valores(colunas, v))
            FalhaBench("row", db.lastError());
        const double ms = Ms(t);
        soma += ms;
        pior = std::max(pior, ms);
    }
    std::printf("%-40s %8.2f ms mean, %.2f ms worst over %d moves\n", "next row (150 values)", soma / movimentos, pior,
                movimentos);
    // The jump to the end is timed with its read too, to compare with a single step.
    t.restart();
    nav.ultimo();
    nav.valores(colunas, v);
    std::printf("%-40s %8.2f ms\n", "last row", Ms(t));
    return 0;
}
