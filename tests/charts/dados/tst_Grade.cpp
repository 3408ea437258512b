/*
 * Checks the grid of points that a chart's time axis is built on, and the period and peak-hour
 * rules that go with it. CalculaGrade turns a type of period and its two ends into a GradePontos,
 * which then tells the point of a second, a day or a month, the label of a point and its instant.
 * Points count from 1, while days and months are passed from 0. MontaQuery works out the two ends
 * from a dialog's dates and times, and MarcasPonta and EmPonta apply the peak window to a whole
 * grid or to one instant. Everything is computed from literals, with no database.
 */
#include "Grade.h"

#include <gtest/gtest.h>

using namespace dadosGraf;

namespace {
QDateTime DH(int a, int m, int d, int h = 0, int mi = 0, int s = 0) { return QDateTime(QDate(a, m, d), QTime(h, mi, s)); }
}  // namespace

// In a Periodo both ends count: 00:00:00 to 00:00:10 is 11 units, which get one point more, 12, so
// the interval is 11/12 s. The points stop at 605, reached exactly at 10 min 3 s; from there on
// only the interval grows, to 86400/605 s for a whole day.
TEST(Grade, PontosIntervaloEFormato)
{
    struct Caso {
        TipoPeriodo tipo;
        QDateTime inicio, fim;
        int nPontos;
        double dInterv;
        // The cases sit on both sides of each change: 118 s still shows seconds and 119 s does
        // not; a day less one second shows only the time and the full day adds the date.
        const char* formato;
    } casos[] = {
        {TipoPeriodo::Periodo, DH(2024, 3, 4), DH(2024, 3, 4, 0, 0, 10), 12, 11.0 / 12, "hh:mm:ss"},
        {TipoPeriodo::Periodo, DH(2024, 3, 4), DH(2024, 3, 4, 23, 59, 59), 605, 86400.0 / 605, "dd/MM hh:mm"},
        {TipoPeriodo::Periodo, DH(2024, 3, 4), DH(2024, 3, 4), 2, 0.5, "hh:mm:ss"},
        {TipoPeriodo::Periodo, DH(2024, 3, 4), DH(2024, 3, 4, 0, 1), 62, 61.0 / 62, "hh:mm:ss"},
        {TipoPeriodo::Periodo, DH(2024, 3, 4), DH(2024, 3, 4, 0, 1, 58), 120, 119.0 / 120, "hh:mm:ss"},
        {TipoPeriodo::Periodo, DH(2024, 3, 4), DH(2024, 3, 4, 0, 1, 59), 121, 120.0 / 121, "hh:mm"},
        {TipoPeriodo::Periodo, DH(2024, 3, 4), DH(2024, 3, 4, 0, 5), 302, 301.0 / 302, "hh:mm"},
        {TipoPeriodo::Periodo, DH(2024, 3, 4), DH(2024, 3, 4, 23, 59, 58), 605, 86399.0 / 605, "hh:mm"},
        {TipoPeriodo::Periodo, DH(2024, 3, 4), DH(2024, 3, 4, 0, 10, 3), 605, 604.0 / 605, "hh:mm"},
        {TipoPeriodo::Mensal, DH(2024, 1, 1), DH(2024, 1, 31, 23, 59, 59), 31, 1, "dd/MM"},
        {TipoPeriodo::Mensal, DH(2024, 2, 1), DH(2024, 2, 29, 23, 59, 59), 29, 1, "dd/MM"},
        {TipoPeriodo::Anual, DH(2024, 1, 1), DH(2024, 12, 31, 23, 59, 59), 12, 1, "MM/yy"},
    };
    for (const auto& c : casos) {
        const GradePontos g = CalculaGrade(c.tipo, c.inicio, c.fim);
        SCOPED_TRACE(c.fim.toString().toStdString());
        EXPECT_EQ(g.nPontos, c.nPontos);
        EXPECT_NEAR(g.dInterv, c.dInterv, 1e-12);
        EXPECT_EQ(g.formato, QLatin1String(c.formato));
    }
}

// Mensal and Anual: a point per day (month), the label of point p is its own day (month).
TEST(Grade, MensalEAnualUmPontoPorUnidade)
{
    // The length of the month sets the number of points, so the index of a day, from 0, is always
    // one less than its point.
    const GradePontos m = CalculaGrade(TipoPeriodo::Mensal, DH(2024, 1, 1), DH(2024, 1, 31, 23, 59, 59));
    for (int dia = 0; dia < 31; ++dia) {
        EXPECT_EQ(m.PontoIndice(dia), dia + 1);
        EXPECT_EQ(m.Etiqueta(dia + 1), QDate(2024, 1, dia + 1).toString(QStringLiteral("dd/MM")));
    }
    const GradePontos a = CalculaGrade(TipoPeriodo::Anual, DH(2024, 1, 1), DH(2024, 12, 31, 23, 59, 59));
    for (int mes = 0; mes < 12; ++mes) {
        EXPECT_EQ(a.PontoIndice(mes), mes + 1);
        EXPECT_EQ(a.Etiqueta(mes + 1), QDate(2024, mes + 1, 1).toString(QStringLiteral("MM/yy")));
    }
    EXPECT_EQ(a.PontoIndice(40), 12);  // never beyond the grid
}

TEST(Grade, PontoDoPeriodo)
{
    // The interval is 86400/605, about 142.8 s. The point is the nearest one, held between 1 and
    // 605: 70 s is 0.49 of an interval and goes up to 1, 215 s is 1.51 and gives 2, 1800 s is 12.6
    // and gives 13, and 90000 s stops at 605.
    const GradePontos g = CalculaGrade(TipoPeriodo::Periodo, DH(2024, 3, 4), DH(2024, 3, 4, 23, 59, 59));
    struct Caso {
        std::int64_t segundos;
        int ponto;
    } casos[] = {{0, 1}, {70, 1}, {143, 1}, {200, 1}, {215, 2}, {900, 6}, {1800, 13}, {86399, 605}, {90000, 605}};
    for (const auto& c : casos)
        EXPECT_EQ(g.PontoPeriodo(c.segundos), c.ponto) << c.segundos;
    // a zero-length period: 2 points 0.5 s apart
    const GradePontos z = CalculaGrade(TipoPeriodo::Periodo, DH(2024, 3, 4), DH(2024, 3, 4));
    EXPECT_EQ(z.PontoPeriodo(1), 2);
    const GradePontos d = CalculaGrade(TipoPeriodo::Periodo, DH(2024, 3, 4), DH(2024, 3, 4, 0, 0, 3));
    // 4 units, 5 points 0.8 s apart: 2 s is 2.5 points, and halves go to the even point
    EXPECT_EQ(d.PontoPeriodo(2), 2);
    // 6 s would be point 7.5, beyond the end of the grid, so the last point is given.
    EXPECT_EQ(d.PontoPeriodo(6), 5);
}

// For Mensal and Anual any day of the month or year gives the whole of it, leap years included.
// For Periodo an end time that cannot be read, such as "x", becomes 23:59:59.
TEST(Grade, MontaQuery)
{
    struct Caso {
        TipoPeriodo tipo;
        QDate d0;
        const char* h0;
        QDate d1;
        const char* h1;
        QDateTime inicio, fim;
        // False when the end comes before the start; both ends are still returned as they were
        // given.
        bool valido;
    } casos[] = {
        {TipoPeriodo::Mensal, QDate(2024, 2, 17), "", {}, "", DH(2024, 2, 1), DH(2024, 2, 29, 23, 59, 59), true},
        {TipoPeriodo::Mensal, QDate(2023, 2, 3), "", {}, "", DH(2023, 2, 1), DH(2023, 2, 28, 23, 59, 59), true},
        {TipoPeriodo::Mensal, QDate(2024, 12, 31), "", {}, "", DH(2024, 12, 1), DH(2024, 12, 31, 23, 59, 59), true},
        {TipoPeriodo::Anual, QDate(2024, 7, 9), "", {}, "", DH(2024, 1, 1), DH(2024, 12, 31, 23, 59, 59), true},
        {TipoPeriodo::Periodo, QDate(2024, 3, 4), "08:30:00", QDate(2024, 3, 5), "17:15:30", DH(2024, 3, 4, 8, 30),
         DH(2024, 3, 5, 17, 15, 30), true},
        {TipoPeriodo::Periodo, QDate(2024, 3, 4), "08:30:00", QDate(2024, 3, 4), "x", DH(2024, 3, 4, 8, 30),
         DH(2024, 3, 4, 23, 59, 59), true},
        {TipoPeriodo::Periodo, QDate(2024, 3, 5), "08:30:00", QDate(2024, 3, 4), "08:30:00", DH(2024, 3, 5, 8, 30),
         DH(2024, 3, 4, 8, 30), false},
    };
    for (const auto& c : casos) {
        const PeriodoConsulta p =
            MontaQuery(c.tipo, c.d0, QString::fromLatin1(c.h0), c.d1, QString::fromLatin1(c.h1));
        SCOPED_TRACE(c.d0.toString().toStdString());
        EXPECT_EQ(p.inicio, c.inicio);
        EXPECT_EQ(p.fim, c.fim);
        EXPECT_EQ(p.valido, c.valido);
    }
}

TEST(Grade, MarcasDePonta)
{
    // Slots 1 and 2 are the start and end of the peak window. The pair of 00:00:00 in slots 3 and
    // 4 must add no mark.
    std::array<QString, 5> pt{QString(), QStringLiteral("18:00:00"), QStringLiteral("21:00:00"),
                              QStringLiteral("00:00:00"), QStringLiteral("00:00:00")};
    // Monday 4 March 2024, 16:00 to 23:00: one point every 600 s or so
    const GradePontos g = CalculaGrade(TipoPeriodo::Periodo, DH(2024, 3, 4, 16), DH(2024, 3, 4, 22, 59, 59));
    const std::vector<int> m = MarcasPonta(g, pt);
    int inicio = 0, fim = 0;
    // The vector is indexed by the point itself, from 1 to nPontos. Times are compared as text,
    // which works because hh:mm:ss is padded with zeros.
    for (int p = 1; p <= g.nPontos; ++p) {
        const QString h = g.InstantePonto(p).time().toString(QStringLiteral("hh:mm:ss"));
        // 4 marks the first point at or after the start of the window, so the point before it must
        // still be outside. 2 does the same for the end.
        if (m[p] == 4) {
            ++inicio;
            EXPECT_GE(h, QStringLiteral("18:00:00"));
            EXPECT_LT(g.InstantePonto(p - 1).time().toString(QStringLiteral("hh:mm:ss")), QStringLiteral("18:00:00"));
        }
        if (m[p] == 2) {
            ++fim;
            EXPECT_GE(h, QStringLiteral("21:00:00"));
            EXPECT_LT(g.InstantePonto(p - 1).time().toString(QStringLiteral("hh:mm:ss")), QStringLiteral("21:00:00"));
        }
    }
    EXPECT_EQ(inicio, 1);
    EXPECT_EQ(fim, 1);
    // Saturday and Sunday never start one
    const GradePontos fds = CalculaGrade(TipoPeriodo::Periodo, DH(2024, 3, 2, 16), DH(2024, 3, 3, 22, 59, 59));
    // The weekend period passes 18:00 and 21:00 on both days, yet each mark must stay 0.
    for (int v : MarcasPonta(fds, pt))
        EXPECT_EQ(v, 0);
    // The start of the window belongs to it and the end does not; 9 March is a Saturday.
    EXPECT_TRUE(EmPonta(DH(2024, 3, 4, 18), pt));
    EXPECT_FALSE(EmPonta(DH(2024, 3, 4, 21), pt));
    EXPECT_FALSE(EmPonta(DH(2024, 3, 9, 19), pt));
}
