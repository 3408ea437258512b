// The computed charts over real embedded Firebird rows: demand integration, the
// power-factor simulation, harmonic content, collected consumption and digital inputs,
// with the cases worked by hand from their formulas.
#include "BancoTeste.h"
#include "Dialeto.h"
#include "Harmonicas.h"
#include "MontaGrafPotencia.h"
#include "MontaGrafSerie.h"
#include "Textos.h"
#include "TrataErro.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <cmath>
#include <gtest/gtest.h>

using namespace dadosGraf;

namespace {

// The weekday matters: the peak window, and so the "(p)" labels, would not apply on a weekend.
const QDateTime kDia(QDate(2024, 3, 1), QTime(10, 0));  // a Friday

// A request with the settings shared by these tests: the phases all selected and a peak window
// from 18:00 to 21:00. Tests change the returned copy where they need something else.
PedidoGraf Pedido(int codEquip, TipoPeriodo tipo, const QDateTime& a, const QDateTime& b, bool trifasico = false)
{
    PedidoGraf p;
    p.equip.codEquip = codEquip;
    p.equip.trifasico = trifasico;
    p.equip.serie = QStringLiteral("123");
    p.equip.modelo = QStringLiteral("KM4300T");
    p.equip.eveFalta = QStringLiteral("02");
    p.equip.eveRetorno = QStringLiteral("03");
    p.cfg.vFases = QStringLiteral("1111");
    p.cfg.pt = {QString(), QStringLiteral("18:00:00"), QStringLiteral("21:00:00"), QStringLiteral("00:00:00"),
                QStringLiteral("00:00:00")};
    p.tipo = tipo;
    p.inicio = a;
    p.fim = b;
    return p;
}

// Value of point p of series s (1-based), NaN when the point is not drawn.
double Ponto(const GraficoMontado& g, int p, int s = 1)
{
    // Series are passed from 1 but stored from 0, while points use their own number as index. at()
    // throws on a series or point that does not exist, so a wrong index fails the test instead of
    // reading stray memory.
    const SerieMontada& x = g.series.at(size_t(s - 1));
    // grafia decides whether the point is drawn; what valor holds for an undrawn point is not
    // looked at.
    return x.grafia.at(size_t(p)) ? x.valor.at(size_t(p)) : kNulo;
}

// Finds a graph by its quantity, not by its position, since a request such as {1, 3} leaves gaps.
// The reference points into r, so the result must be kept in a variable for as long as the graph
// is used.
const GraficoMontado& Grafico(const ResultadoMontagem& r, int n)
{
    for (const auto& g : r.graficos)
        if (g.quantidade == n)
            return g;
    // Throwing makes a missing graph fail the test that asked for it, with no null to check in
    // each caller.
    throw std::runtime_error("graph not built");
}

class GrafCalculados : public TesteComBanco
{
protected:
    // A single-phase MEDIDAS row (VS, CS, FPS and T Null as such devices store them).
    void Medida(int cod, const QDateTime& t, double v, double i, double fp, const QString& codigo = "01",
                QVariant demAtiva = {}, QVariant demReativa = {})
    {
        QSqlQuery q(banco->db());
        ASSERT_TRUE(q.prepare(QStringLiteral("INSERT INTO MEDIDAS (COD_EQUIP,CLIENTE,DATA,CODIGO,VR,CR,FPR,DEM_ATIVA,"
                                             "DEM_REATIVA) VALUES (?,'',?,?,?,?,?,?,?)")));
        // The order follows the columns of the INSERT; CLIENTE is written in the statement and has
        // no value here. Demands left out are empty QVariants and are stored as Null.
        for (const QVariant& x : {QVariant(cod), QVariant(t), QVariant(codigo), QVariant(v), QVariant(i), QVariant(fp),
                                  demAtiva, demReativa})
            q.addBindValue(x);
        // A failed ASSERT in a helper leaves only the helper: the failure is recorded, but the
        // calling test goes on.
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }
    // The demand example: every 5 minutes from `inicio` at these currents, 220 V, -0.80.
    void Correntes(int cod, const QDateTime& inicio, std::initializer_list<double> correntes)
    {
        // At 220 V and 0.80 each ampere gives 0.176 kW and 0.132 kVAr, so 10 A is 1.76 kW and 1.32
        // kVAr. The expected demands come from the mean current of each window.
        int i = 0;
        for (double c : correntes)
            Medida(cod, inicio.addSecs(300 * i++), 220, c, -0.8);
    }
};

// ---------------------------------------------------------------------------------------
// Demand
// ---------------------------------------------------------------------------------------

TEST_F(GrafCalculados, DemandIntegratesWindowsAndHoldsBetweenThem)
{
    // The first window takes the four rows from 10:00 to 10:15: a mean of 25 A, 5.5 kVA, so 4.40
    // kW and 3.30 kVAr. The second takes 50, 50 and 20 A: 40 A, 8.8 kVA, 7.04 kW. The last row, 30
    // A, stands alone with 5.28 kW.
    const std::initializer_list<double> a = {10, 20, 30, 40, 50, 50, 20, 30};
    Correntes(1, kDia, a);
    Correntes(2, kDia, a);
    OpcoesDemanda op;
    op.integra = 15;
    const struct {
        bool delta;
        // Delta divides the power by the square root of 3. That also takes the peak from 7.04 to
        // 4.06 kW, under the minimum of 5 used for the Y scale, so the two cases expect a top of
        // 8.04 and of 6.
        double divisor;
    } casos[] = {{false, 1.0}, {true, 1.7320508}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.delta ? "delta" : "star");
        PedidoGraf p = Pedido(c.delta ? 2 : 1, TipoPeriodo::Periodo, kDia, kDia.addSecs(3600));
        p.opcoes.delta = c.delta;
        const ResultadoMontagem r = MontaGrafDem(banco->db(), p, op, {1, 2});
        const GraficoMontado& at = Grafico(r, 1);
        const GraficoMontado& re = Grafico(r, 2);
        // One hour is 3601 units over 605 points, 5.95 s each. The end of a window is cut down to
        // a whole point: 900 s is 151.2 and gives 151, 2100 s is 352.8 and gives 352.
        ASSERT_EQ(at.grade.nPontos, 605);
        EXPECT_EQ(at.tag, QString());
        // (point, kW, kVAr): windows 10:00-10:15, 10:20-10:30 and 10:35 alone
        const struct {
            int p;
            double kw, kvar;
        } pontos[] = {{151, 4.40, 3.30}, {302, 7.04, 5.28}, {352, 5.28, 3.96}};
        for (const auto& x : pontos) {
            EXPECT_NEAR(Ponto(at, x.p), x.kw / c.divisor, 1e-6) << x.p;
            EXPECT_NEAR(Ponto(re, x.p), x.kvar / c.divisor, 1e-6) << x.p;
        }
        // Up to the point before the next window the line stays at the value of the last finished
        // one.
        for (int q = 152; q <= 301; ++q)
            ASSERT_NEAR(Ponto(at, q), 4.40 / c.divisor, 1e-6) << q;
        // A window is drawn at its end, so nothing comes before point 151, and nothing is held
        // after the last window.
        EXPECT_TRUE(std::isnan(Ponto(at, 150)));
        EXPECT_TRUE(std::isnan(Ponto(at, 353)));
        if (c.delta) {
            EXPECT_NEAR(Ponto(at, 151), 2.540, 5e-4);
        }
        // Y scale from the largest window
        EXPECT_NEAR(at.yMax, std::max(7.04 / c.divisor, 5.0) + 1, 1e-9);
    }
}

TEST_F(GrafCalculados, DemandLabelsAndMarksThePeakWindow)
{
    Correntes(1, QDateTime(kDia.date(), QTime(17, 0)), {10, 20, 30, 40, 50, 50, 20, 30});
    PedidoGraf p = Pedido(1, TipoPeriodo::Periodo, QDateTime(kDia.date(), QTime(17, 0)),
                          QDateTime(kDia.date(), QTime(19, 0)));
    const ResultadoMontagem r = MontaGrafDem(banco->db(), p, {}, {1});
    const GraficoMontado& g = Grafico(r, 1);
    int inicioPonta = 0;
    for (int q = 1; q <= g.grade.nPontos; ++q) {
        // No upper limit is needed: the period ends at 19:00, still inside the peak window.
        const bool ponta = g.grade.InstantePonto(q).time() >= QTime(18, 0);
        EXPECT_EQ(g.etiqueta[size_t(q)].endsWith(QStringLiteral("(p)")), ponta) << q;
        if (ponta && !inicioPonta)
            inicioPonta = q;
    }
    // Fails both when no peak point was found, which leaves 0, and when the peak begins at the
    // first point, where no change could be seen.
    ASSERT_GT(inicioPonta, 1);
    // 4 is the same mark that MarcasPonta gives to the start of the peak window.
    EXPECT_EQ(g.destaque[size_t(inicioPonta)], 4);
}

// Demand labels tell minutes on any period up to a day ("hh:mm", a period of a minute too),
// the day and minutes beyond.
TEST_F(GrafCalculados, DemandLabelsInMinutesUpToADay)
{
    Correntes(1, QDateTime(kDia.date(), QTime(17, 0)), {10, 20});
    struct Caso {
        int segundos;
        // The form the labels must have, as a regular expression. For 60 s the plain grid would
        // show seconds, so this case proves that the demand chart uses its own format.
        const char* forma;
    };
    // (a point in the peak window is marked "(p)")
    for (const Caso& c : {Caso{60, "^\\d\\d:\\d\\d(\\(p\\))?$"}, Caso{7200, "^\\d\\d:\\d\\d(\\(p\\))?$"},
                          Caso{3 * 86400, "^\\d\\d/\\d\\d \\d\\d:\\d\\d(\\(p\\))?$"}}) {
        SCOPED_TRACE(c.segundos);
        const QDateTime inicio(kDia.date(), QTime(17, 0));
        const ResultadoMontagem r =
            MontaGrafDem(banco->db(), Pedido(1, TipoPeriodo::Periodo, inicio, inicio.addSecs(c.segundos)), {}, {1});
        const GraficoMontado& g = Grafico(r, 1);
        // The first and the last point are enough to see the format, as they are the two ends of
        // the period.
        for (int q : {1, g.grade.nPontos})
            EXPECT_TRUE(QRegularExpression(QString::fromLatin1(c.forma)).match(g.etiqueta[size_t(q)]).hasMatch())
                << q << " " << g.etiqueta[size_t(q)].toStdString();
    }
}

TEST_F(GrafCalculados, DemandGapsSingleWindowsAndUnselectedQuantities)
{
    // 10:00-10:20, then nothing until 11:20: only three points after the first window hold.
    Correntes(1, kDia, {10, 20, 30, 40, 50});
    // These rows begin at 11:20, an hour after the last row of the first group.
    Correntes(1, kDia.addSecs(4800), {10, 10, 10, 10});
    // Equipment 2: two rows, one window.
    Correntes(2, kDia, {10, 20});
    const PedidoGraf p = Pedido(1, TipoPeriodo::Periodo, kDia, kDia.addSecs(7200));
    OpcoesDemanda op;
    const ResultadoMontagem r = MontaGrafDem(banco->db(), p, op, {1});
    const GraficoMontado& g = Grafico(r, 1);
    // Two hours over 605 points is 11.9 s a point, so the window that ends at 900 s falls on point
    // 75. Points 76 to 78 repeat it and 79 is empty.
    const int p1 = int(900 / g.grade.dInterv);
    ASSERT_NEAR(Ponto(g, p1), 4.40, 1e-6);
    for (int q = p1 + 1; q <= p1 + 3; ++q)
        EXPECT_NEAR(Ponto(g, q), 4.40, 1e-6) << q;
    EXPECT_TRUE(std::isnan(Ponto(g, p1 + 4)));

    // The two rows, at 10:00 and 10:05, fall in a single window, and the graph is then tagged SD.
    const ResultadoMontagem um = MontaGrafDem(banco->db(), Pedido(2, TipoPeriodo::Periodo, kDia, kDia.addSecs(3600)),
                                              op, {1, 2});
    EXPECT_EQ(Grafico(um, 1).tag, QStringLiteral("SD"));

    // Each character switches one quantity, in order: quantity 1 stays on and 2 is off. The graph
    // that is off is still returned, tagged CL and without series, so a caller can find it by its
    // quantity.
    op.vSelDem = QStringLiteral("1000");
    const ResultadoMontagem cl = MontaGrafDem(banco->db(), p, op, {1, 2});
    EXPECT_EQ(Grafico(cl, 1).tag, QString());
    EXPECT_EQ(Grafico(cl, 2).tag, QStringLiteral("CL"));
    EXPECT_TRUE(Grafico(cl, 2).series.empty());
}

TEST_F(GrafCalculados, DemandHoldsAStoredFactorAboveOneToUnity)
{
    // 1.08 is held to 1: all active, no reactive power (not the root of a negative number).
    for (int i = 0; i < 5; ++i)
        Medida(5, kDia.addSecs(300 * i), 220, 10, 1.08);
    const ResultadoMontagem r =
        MontaGrafDem(banco->db(), Pedido(5, TipoPeriodo::Periodo, kDia, kDia.addSecs(3600)), {}, {1, 2});
    // The factor is corrected in silence on the graph, so this flag is how a caller learns that a
    // stored value was out of range.
    EXPECT_TRUE(r.fatorForaDaFaixa);
    // 900 s, the end of the first window, at point 151. With 10 A in each row the mean is 2.2 kVA,
    // and a factor of 1 makes it all active.
    const int q = int(900 / Grafico(r, 1).grade.dInterv);
    EXPECT_NEAR(Ponto(Grafico(r, 1), q), 2.2, 1e-9);
    EXPECT_NEAR(Ponto(Grafico(r, 2), q), 0.0, 1e-9);
}

TEST_F(GrafCalculados, DemandMonthlyAndYearlyTakeTheHighestWindow)
{
    // 1 March: windows of 4.40, 7.04 and 5.28 kW; 2 March: 1.76 kW windows; 1 February
    // the same as 1 March.
    const std::initializer_list<double> a = {10, 20, 30, 40, 50, 50, 20, 30};
    // A day's point is its highest window, not the mean: 1 March must give 7.04 although its other
    // windows are 4.40 and 5.28.
    Correntes(1, kDia, a);
    Correntes(1, kDia.addDays(1), {10, 10, 10, 10, 10, 10, 10, 10});
    Correntes(1, QDateTime(QDate(2024, 2, 1), QTime(10, 0)), a);
    OpcoesDemanda op;
    const ResultadoMontagem m = MontaGrafDem(
        banco->db(),
        Pedido(1, TipoPeriodo::Mensal, QDateTime(QDate(2024, 3, 1), QTime(0, 0)), QDateTime(QDate(2024, 3, 31), QTime(23, 59, 59))),
        op, {1});
    const GraficoMontado& g = Grafico(m, 1);
    ASSERT_EQ(g.grade.nPontos, 31);
    EXPECT_EQ(g.tag, QString());
    EXPECT_NEAR(Ponto(g, 1), 7.04, 1e-6);
    EXPECT_NEAR(Ponto(g, 2), 1.76, 1e-6);
    // A day without rows stays empty; the value of the day before is not carried over.
    EXPECT_TRUE(std::isnan(Ponto(g, 3)));
    EXPECT_EQ(g.etiqueta[1], QStringLiteral("01/03"));

    const ResultadoMontagem y = MontaGrafDem(
        banco->db(),
        Pedido(1, TipoPeriodo::Anual, QDateTime(QDate(2024, 1, 1), QTime(0, 0)), QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59))),
        op, {1});
    const GraficoMontado& a2 = Grafico(y, 1);
    ASSERT_EQ(a2.grade.nPontos, 12);
    // January empty; February and March each on their own point.
    EXPECT_TRUE(std::isnan(Ponto(a2, 1)));
    EXPECT_NEAR(Ponto(a2, 2), 7.04, 1e-6);
    // March has windows on two days, 7.04 at most on the 1st and 1.76 on the 2nd, and the month
    // keeps the higher.
    EXPECT_NEAR(Ponto(a2, 3), 7.04, 1e-6);
    EXPECT_EQ(a2.etiqueta[2], QStringLiteral("02/24"));
}

TEST_F(GrafCalculados, IntegratingModelTakesEachRowAsOneWindowOnPhaseR)
{
    const int dem[] = {12, 30, 18};
    // Voltage, current and factor are 0, so a demand computed from them would be 0 too: the
    // expected values can only come from the two stored demand columns.
    for (int i = 0; i < 3; ++i)
        Medida(3, kDia.addSecs(900 * (i + 1)), 0, 0, 0, "01", dem[i], dem[i] / 2);
    PedidoGraf p = Pedido(3, TipoPeriodo::Periodo, kDia, kDia.addSecs(3600), true);
    p.cfg.vFases = QStringLiteral("0111");  // phase R off: the integrating model draws it anyway
    OpcoesDemanda op;
    op.integrador = true;
    const ResultadoMontagem r = MontaGrafDem(banco->db(), p, op, {1, 2});
    const GraficoMontado& g = Grafico(r, 1);
    // Drawing phase R regardless of the selection must not change the caller's request.
    EXPECT_EQ(p.cfg.vFases, QStringLiteral("0111"));
    EXPECT_TRUE(g.series[0].legenda.isEmpty());
    // Only the first series carries the demand. The other three keep their places but are painted
    // white.
    for (int k = 2; k <= 4; ++k)
        EXPECT_EQ(g.series[size_t(k - 1)].cor, 0xFFFFFF);
    // The rows at 10:15, 10:30 and 10:45 are each a window of their own, drawn at the row's own
    // time: points 151, 302 and 453. No averaging takes place between them.
    for (int i = 0; i < 3; ++i) {
        const int q = int(900.0 * (i + 1) / g.grade.dInterv);
        EXPECT_NEAR(Ponto(g, q), dem[i], 1e-9) << i;
        EXPECT_NEAR(Ponto(Grafico(r, 2), q), dem[i] / 2, 1e-9) << i;
    }
    // No window before the first row: nothing is drawn at the start.
    EXPECT_TRUE(std::isnan(Ponto(g, 1)));
}

// ---------------------------------------------------------------------------------------
// Power-factor simulation
// ---------------------------------------------------------------------------------------

TEST(SimulaFatores, CorrectionOfOnePhase)
{
    // 200 V x 50 A = 10 kVA
    const struct {
        const char* caso;
        double fp, adic;
        // With delta the 10 kVA become 5.77: 4.62 kW and -3.46 kVAr. Adding 3.3705 after that
        // leaves only -0.09 kVAr, expected as 1.000 with no minus sign. Adding it before the
        // division would leave far more reactive power.
        bool delta;
        // Worked for the 3.5 step: 10 kVA at -0.8 is 8 kW and -6 kVAr; adding 3.5 leaves -2.5, and
        // 8 / 8.38 is 0.954, still negative. With a positive factor the reactive part starts at
        // +6, so adding 6 makes 12 and worsens the factor, while -6 cancels it.
        double medido, simulado;
    } casos[] = {
        {"needed kVAr to 0.95", -0.8, 3.3705, false, -0.8, -0.950},
        {"dialog step 3.5", -0.8, 3.5, false, -0.8, -0.954},
        {"dialog step 3.0", -0.8, 3.0, false, -0.8, -0.936},
        {"capacitive with +6", 0.8, 6, false, 0.8, 0.554},
        {"compensated with -6", 0.8, -6, false, 0.8, 1.000},
        {"delta divides before the kVAr is added", -0.8, 3.3705, true, -0.8, 1.000},
        {"unity factor", 1.0, 0, false, 1.0, 1.000},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        OpcoesDerivacao o;
        o.delta = c.delta;
        // The arguments are the three voltages, the three currents and the three factors, for R, S
        // and T. Only R has a load here. In pf, 1 to 3 are the measured phases and 4 their total;
        // 5 to 8 are the same after the correction.
        const FatoresSimulados f = SimulaFatores(200, 0, 0, 50, 0, 0, c.fp, 0, 0, o, c.adic);
        EXPECT_NEAR(f.pf[1], c.medido, 1e-9);
        EXPECT_NEAR(f.pf[5], c.simulado, 1e-9);
        EXPECT_FALSE(f.foraDaFaixa);
    }
}

TEST(SimulaFatores, NoLoadDrawsNothingAndFactorsAreHeldToTheRange)
{
    OpcoesDerivacao o;
    // Voltage without current: the measured factors have no power to be computed from and must be
    // NaN, not 0, which would be drawn as a real value.
    const FatoresSimulados vazio = SimulaFatores(220, 220, 220, 0, 0, 0, -0.8, -0.8, -0.8, o, 2);
    EXPECT_TRUE(std::isnan(vazio.pf[1]));
    EXPECT_TRUE(std::isnan(vazio.pf[4]));
    // only the added kVAr: purely reactive
    EXPECT_NEAR(vazio.pf[5], 0.0, 1e-9);
    EXPECT_NEAR(vazio.pf[8], 0.0, 1e-9);

    // Without the limit, 1.08 would lead to the square root of a negative number. The factor is
    // held to 1 and the flag reports it.
    const FatoresSimulados fora = SimulaFatores(220, 0, 0, 10, 0, 0, 1.08, 0, 0, o, 0);
    EXPECT_TRUE(fora.foraDaFaixa);
    EXPECT_NEAR(fora.pf[1], 1.0, 1e-9);

    // Total: magnitude of the summed powers, sign from the phases' signs.
    const FatoresSimulados tri = SimulaFatores(200, 200, 200, 50, 50, 50, -0.8, -0.8, 0.8, o, 0);
    // P 24 kW, Q -6 kVAr: 24 / 24.739 = 0.970; signs - - +
    EXPECT_NEAR(tri.pf[4], 0.970, 1e-9);
    // One minus sign makes the total negative, while the two in the case above gave a positive
    // one: the result follows the product of the three signs. Neither the majority nor the sign of
    // the summed kVAr would do, as here the sum is +6 and the factor is still negative.
    const FatoresSimulados neg = SimulaFatores(200, 200, 200, 50, 50, 50, -0.8, 0.8, 0.8, o, 0);
    EXPECT_NEAR(neg.pf[4], -0.970, 1e-9);
}

TEST_F(GrafCalculados, SimulationBuildsBothGraphsInOnePass)
{
    // 200 V, 50 A at -0.80, every 10 minutes; one row without load; an outage row.
    Medida(4, kDia, 200, 50, -0.8);
    Medida(4, kDia.addSecs(600), 200, 0, -0.8);
    Medida(4, kDia.addSecs(1200), 200, 50, -0.8);
    PedidoGraf p = Pedido(4, TipoPeriodo::Periodo, kDia, kDia.addSecs(3600));
    // One call gives both graphs: 1 with the measured factor and 2 with the factor after adding
    // 3.5 kVAr.
    const ResultadoMontagem r = MontaGrafSim(banco->db(), p, 3.5);
    ASSERT_EQ(r.graficos.size(), 2u);
    EXPECT_EQ(r.linhas, 3);
    const GraficoMontado& med = Grafico(r, 1);
    const GraficoMontado& sim = Grafico(r, 2);
    // Second 1 is rounded to point 0 and held to 1, the first of the grid. With 5.95 s a point,
    // 600 s gives 101 and 1200 s gives 202.
    const int p0 = med.grade.PontoPeriodo(1), p1 = med.grade.PontoPeriodo(600), p2 = med.grade.PontoPeriodo(1200);
    EXPECT_NEAR(Ponto(med, p0), -0.8, 1e-9);
    EXPECT_NEAR(Ponto(sim, p0), -0.954, 1e-9);
    // The unloaded row draws no point; the earlier value holds up to it.
    EXPECT_NEAR(Ponto(med, p1 - 1), -0.8, 1e-9);
    // The row without load ends the held line on the measured graph. On the simulated one it has a
    // value, as the added kVAr is there even without current.
    EXPECT_TRUE(std::isnan(Ponto(med, p1)));
    EXPECT_NEAR(Ponto(sim, p1), 0.0, 1e-9);  // only the added kVAr
    EXPECT_NEAR(Ponto(sim, p2), -0.954, 1e-9);
    EXPECT_TRUE(med.fatorPotencia);
    EXPECT_DOUBLE_EQ(med.yMax, 0.999);
}

// ---------------------------------------------------------------------------------------
// Harmonic content, consumption, digital inputs
// ---------------------------------------------------------------------------------------

class GrafRegistros : public GrafCalculados
{
protected:
    // Stores the total distortion and the 3rd and 5th orders of the voltage on phase R; the
    // columns left out of the INSERT stay out of the tests' way as unset values.
    void CH(int cod, const QDateTime& t, double tr, double h3, double h5)
    {
        ASSERT_TRUE(ExecutaSQL(banco->db(),
                               QStringLiteral("INSERT INTO CH (COD_EQUIP,CLIENTE,DATA,CHV_TR,CHV_3R,CHV_5R) VALUES (?,'',?,?,?,?)"),
                               {cod, t, tr, h3, h5}));
    }
    void Consumo(int cod, const QDateTime& t, int porta, double ativo)
    {
        ASSERT_TRUE(ExecutaSQL(banco->db(),
                               QStringLiteral("INSERT INTO MED_CONSUMO (COD_EQUIP,CLIENTE,DATA,PORTA,CONS_ATIVO) VALUES (?,'',?,?,?)"),
                               {cod, t, porta, ativo}));
    }
    void ED(int cod, const QDateTime& t, double vazao1)
    {
        // VOLUME_1 gets ten times the flow, so a flow chart that read the wrong column would miss
        // its expected values.
        ASSERT_TRUE(ExecutaSQL(banco->db(),
                               QStringLiteral("INSERT INTO MOV_ED (COD_EQUIP,CLIENTE,DATA,VAZAO_1,VOLUME_1) VALUES (?,'',?,?,?)"),
                               {cod, t, vazao1, vazao1 * 10}));
    }
};

TEST_F(GrafRegistros, HarmonicTabsShowTheStoredContent)
{
    // One 512-sample cycle, 1500 counts around 2048, with a 4 % 3rd and a 3 % 5th.
    std::vector<double> onda(512);
    for (int i = 0; i < 512; ++i) {
        const double w = 2 * M_PI * i / 512;
        // 2048 is the resting level of the samples and carries no harmonic. The orders are
        // relative to the fundamental, so the total is the root of 4² + 3², exactly 5 %.
        onda[size_t(i)] = 2048 + 1500 * (std::sin(w) + 0.04 * std::sin(3 * w) + 0.03 * std::sin(5 * w));
    }
    std::vector<float> h;
    // The total is returned and the orders are left in h, where order n is at index n - 1: h[2] is
    // the 3rd and h[4] the 5th. Rounding to two decimals removes the small errors of the transform
    // before the values are stored.
    const double thd = std::round(GeraCH(onda, h) * 100) / 100;
    ASSERT_NEAR(thd, 5.00, 1e-9);
    CH(1, kDia, thd, std::round(h[2] * 100) / 100, std::round(h[4] * 100) / 100);

    PedidoGraf p = Pedido(1, TipoPeriodo::Periodo, kDia.addSecs(-600), kDia.addSecs(600));
    // 0 selects voltage and 3 is the order shown by the second tab. Tab 1 is the total, tab 2 the
    // 3rd order and tab 3 the 5th, in steps of two.
    const ResultadoMontagem r = MontaGrafCH(banco->db(), p, 0, 3, {1, 2, 3});
    const struct {
        int aba;
        double valor;
    } casos[] = {{1, 5.00}, {2, 4.00}, {3, 3.00}};
    for (const auto& c : casos) {
        const GraficoMontado& g = Grafico(r, c.aba);
        // The period starts 10 minutes before the row, so the row is at second 600.
        const int q = g.grade.PontoPeriodo(600);
        EXPECT_NEAR(Ponto(g, q), c.valor, 1e-9) << c.aba;
    }
    EXPECT_NEAR(Grafico(r, 1).yMax, 5.5, 1e-9);
}

// On a single-phase meter the one series is red and named "Fase" whatever the phase
// selection; its points are drawn only while phase R is selected.
TEST_F(GrafRegistros, SinglePhaseHarmonicSeriesKeepsItsNameWithoutPhaseR)
{
    CH(1, kDia, 5, 4, 3);
    struct Caso {
        const char* fases;
        bool desenhado;
    };
    for (const Caso& c : {Caso{"1111", true}, Caso{"0111", false}}) {
        SCOPED_TRACE(c.fases);
        PedidoGraf p = Pedido(1, TipoPeriodo::Periodo, kDia.addSecs(-600), kDia.addSecs(600));
        p.cfg.vFases = QString::fromLatin1(c.fases);
        const ResultadoMontagem r = MontaGrafCH(banco->db(), p, 0, 3, {1});
        const GraficoMontado& g = Grafico(r, 1);
        // The series exists in both cases: switching phase R off hides its points but does not
        // remove it from the graph.
        ASSERT_EQ(g.series.size(), 1u);
        EXPECT_EQ(g.series[0].cor, 0xFF0000);
        EXPECT_FALSE(g.series[0].legenda.isEmpty());
        EXPECT_EQ(g.series[0].legenda, TextoRes(3470));
        EXPECT_EQ(!std::isnan(Ponto(g, g.grade.PontoPeriodo(600))), c.desenhado);
    }
}

TEST_F(GrafRegistros, MonthlyPointsAreDailyMeansOnTheirOwnDay)
{
    // Three different values on one day tell a mean from a highest or a last value: the day must
    // give 5, not 6. The demand chart differs here and takes the highest.
    for (int i = 0; i < 3; ++i)
        CH(1, kDia.addSecs(3600 * i), 4 + i, 0, 0);  // 1 March: 4, 5, 6
    CH(1, kDia.addDays(1), 8, 0, 0);                  // 2 March: 8
    const QDateTime a(QDate(2024, 3, 1), QTime(0, 0)), b(QDate(2024, 3, 31), QTime(23, 59, 59));
    const ResultadoMontagem r = MontaGrafCH(banco->db(), Pedido(1, TipoPeriodo::Mensal, a, b), 0, 3, {1});
    const GraficoMontado& g = Grafico(r, 1);
    EXPECT_NEAR(Ponto(g, 1), 5.0, 1e-6);
    EXPECT_NEAR(Ponto(g, 2), 8.0, 1e-6);
    EXPECT_TRUE(std::isnan(Ponto(g, 3)));
}

TEST(ColunasCH, OrdersQuantitiesAndModels)
{
    // The arguments are voltage (0) or current (1), the order of the second tab and the tab. Tab 1
    // gives the totals; from tab 2 on the order grows by two, so with 3 tab 8 is order 3 + 2 x 6 =
    // 15, and with 37 it is 49.
    EXPECT_EQ(ColunasCH(0, 3, 1), (QStringList{"CHV_TR", "CHV_TS", "CHV_TT"}));
    EXPECT_EQ(ColunasCH(1, 3, 8), (QStringList{"CHC_15R", "CHC_15S", "CHC_15T"}));
    EXPECT_EQ(ColunasCH(0, 37, 8), (QStringList{"CHV_49R", "CHV_49S", "CHV_49T"}));
    EXPECT_TRUE(ColunasCH(0, 39, 8).isEmpty());  // order 51 is not stored
    EXPECT_EQ(DescricaoCH(0, 37, 2), QStringLiteral("Tensão 37"));
    EXPECT_EQ(DescricaoCH(1, 3, 1), QStringLiteral("Corrente Total"));
    // With protocol 1 RTA840 is refused, alone or followed by a space, yet RTA840X is accepted, so
    // a comparison of the first letters would not do. Protocol 2 allows the voltage for the same
    // KM7400C and RTA840.
    const struct {
        const char* modelo;
        int protocolo;
        bool tensao;
    } casos[] = {{"KM7400C", 1, false}, {"KM7400C", 2, true}, {"KM8300R", 1, false}, {"RTA840 X", 1, false},
                 {"RTA840X", 1, true},  {"KM4300T", 1, true},  {"RTA840", 1, false}, {"RTA840", 2, true}};
    for (const auto& c : casos)
        EXPECT_EQ(TensaoPermitidaCH(QString::fromLatin1(c.modelo), c.protocolo), c.tensao) << c.modelo;
}

TEST(ColunaPermitida, OnlyKnownColumnsReachTheQuery)
{
    // A column name cannot be bound as a parameter and has to be written into the SQL text, so
    // only exact names may pass. Even orders, orders above 49 and a leading zero are refused, and
    // so is a valid name followed by anything else.
    const struct {
        TabelaCalc t;
        const char* coluna;
        bool ok;
    } casos[] = {{TabelaCalc::CH, "CHV_49T", true},      {TabelaCalc::CH, "CHC_1R", true},
                 {TabelaCalc::CH, "CHV_2R", false},      {TabelaCalc::CH, "CHV_51R", false},
                 {TabelaCalc::CH, "CHV_03R", false},     {TabelaCalc::CH, "CHV_TR, RDB$DB_KEY", false},
                 {TabelaCalc::Medidas, "FPR", true},     {TabelaCalc::Medidas, "1) FROM EQUIP --", false},
                 {TabelaCalc::MedConsumo, "CONS_ATIVO", true}, {TabelaCalc::MovEd, "VAZAO_3", false}};
    for (const auto& c : casos)
        EXPECT_EQ(ColunaPermitida(c.t, QString::fromLatin1(c.coluna)), c.ok) << c.coluna;
}

TEST_F(GrafRegistros, ConsumptionKeepsOneSeriesPerChannel)
{
    // Channel 1 around 1000, channel 2 around 10; 1 March also the readings 1010, 1020, 1030.
    for (int i = 0; i < 3; ++i) {
        // Both channels have rows at the same instants, so they can only be told apart by PORTA.
        // Their values are far apart to make any mixing visible.
        Consumo(1, kDia.addSecs(900 * i), 1, 1010 + 10 * i);
        Consumo(1, kDia.addSecs(900 * i), 2, 10 + i);
    }
    const ResultadoMontagem per = MontaGrafConsCol(banco->db(), Pedido(1, TipoPeriodo::Periodo, kDia, kDia.addSecs(1800)), {1, 3});
    const GraficoMontado& g = Grafico(per, 1);
    ASSERT_EQ(g.series.size(), 2u);
    EXPECT_EQ(g.series[0].legenda, QStringLiteral("Porta 1"));
    EXPECT_EQ(g.series[1].legenda, QStringLiteral("Porta 2"));
    EXPECT_NE(g.series[0].cor, g.series[1].cor);
    // The last rows are at 1800 s, the end of the period, which falls on the last of the 605
    // points.
    const int fim = g.grade.nPontos;
    EXPECT_NEAR(Ponto(g, fim, 1), 1030, 1e-9);
    EXPECT_NEAR(Ponto(g, fim, 2), 12, 1e-9);
    // Checks the whole line, not only its end: one value of channel 1 in this series would be
    // above 1000.
    for (int q = 1; q <= fim; ++q)
        if (!std::isnan(Ponto(g, q, 2))) {
            ASSERT_LT(Ponto(g, q, 2), 20) << q;
        }

    const ResultadoMontagem mes = MontaGrafConsCol(
        banco->db(),
        Pedido(1, TipoPeriodo::Mensal, QDateTime(QDate(2024, 3, 1), QTime(0, 0)), QDateTime(QDate(2024, 3, 31), QTime(23, 59, 59))),
        {1});
    // Monthly points average each channel by itself: 1010, 1020 and 1030 give 1020, and 10, 11 and
    // 12 give 11.
    EXPECT_NEAR(Ponto(Grafico(mes, 1), 1, 1), 1020, 1e-9);
    EXPECT_NEAR(Ponto(Grafico(mes, 1), 1, 2), 11, 1e-9);
}

// A value below 0 (a broken counter) is never drawn, a row's or a day's average; 0 is.
TEST_F(GrafRegistros, AValueBelowZeroIsNeverDrawn)
{
    struct Caso {
        TipoPeriodo modo;
        double valor;
        bool desenhado;
    };
    for (const Caso& c : {Caso{TipoPeriodo::Periodo, -5, false}, Caso{TipoPeriodo::Periodo, 0, true},
                          Caso{TipoPeriodo::Mensal, -5, false}, Caso{TipoPeriodo::Mensal, 0, true}}) {
        SCOPED_TRACE(std::to_string(int(c.modo)) + " " + std::to_string(c.valor));
        // The cases share the same database, so the row of the case before must go, or it would
        // count in the next average.
        ASSERT_TRUE(ExecutaSQL(banco->db(), QStringLiteral("DELETE FROM MED_CONSUMO")));
        Consumo(1, kDia, 1, c.valor);
        const ResultadoMontagem r = MontaGrafConsCol(
            banco->db(), Pedido(1, c.modo, kDia, c.modo == TipoPeriodo::Mensal ? kDia.addDays(30) : kDia.addSecs(600)),
            {1});
        const double p = Ponto(Grafico(r, 1), 1);
        // A drawn 0 and an undrawn point are told apart by NaN alone; a check for a nonzero value
        // would lose the valid 0.
        EXPECT_EQ(!std::isnan(p), c.desenhado) << p;
        if (c.desenhado) {
            EXPECT_NEAR(p, c.valor, 1e-9);
        }
    }
}

TEST_F(GrafRegistros, DigitalInputsFlowAndMeanFlow)
{
    ED(1, kDia, 0.1);
    ED(1, kDia.addSecs(3600), 0.2);
    ED(1, kDia.addSecs(7200 + 5400), 0.3);  // 90 minutes later
    const PedidoGraf p = Pedido(1, TipoPeriodo::Periodo, kDia, kDia.addSecs(4 * 3600));
    const ResultadoMontagem r = MontaGrafED(banco->db(), p, {1, 3});
    const struct {
        int grafico;
        // Graph 3 shows the same rows as graph 1 divided by 3600. Its values are around 0.00003,
        // hence the very small tolerance below.
        double divisor;
    } casos[] = {{1, 1.0}, {3, 3600.0}};
    for (const auto& c : casos) {
        const GraficoMontado& g = Grafico(r, c.grafico);
        // Four hours over 605 points is 23.8 s a point, so the rows fall on points 1, 151 and 529.
        const int a = g.grade.PontoPeriodo(0), b = g.grade.PontoPeriodo(3600), d = g.grade.PontoPeriodo(12600);
        EXPECT_NEAR(Ponto(g, a), 0.1 / c.divisor, 1e-12) << c.grafico;
        EXPECT_NEAR(Ponto(g, b), 0.2 / c.divisor, 1e-12) << c.grafico;
        // The first two rows are exactly an hour apart and the line still holds between them. The
        // next gap, from 3600 s to 12600 s, is longer, so it breaks.
        EXPECT_NEAR(Ponto(g, b - 1), 0.1 / c.divisor, 1e-12) << c.grafico;
        // more than an hour apart: two points repeat, then the line breaks
        EXPECT_NEAR(Ponto(g, b + 2), 0.2 / c.divisor, 1e-12) << c.grafico;
        EXPECT_TRUE(std::isnan(Ponto(g, b + 3))) << c.grafico;
        EXPECT_NEAR(Ponto(g, d), 0.3 / c.divisor, 1e-12) << c.grafico;
    }
    // The highest flow, 0.3, would give a top of only 0.33, so the minimum applies.
    EXPECT_NEAR(Grafico(r, 1).yMax, 0.55, 1e-9);  // at least 0.5 x 1.1
}

}  // namespace
