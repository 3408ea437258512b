#include "Derivacao.h"

#include <gtest/gtest.h>
#include <vector>

using namespace dadosGraf;

namespace {

LinhaMedida Fases(double v, double ir, double fr, double is, double fs, double it, double ft)
{
    LinhaMedida l;
    l.vr = l.vs = l.vt = v;
    l.cr = ir;
    l.fpr = fr;
    l.cs = is;
    l.fps = fs;
    l.ct = it;
    l.fpt = ft;
    return l;
}

constexpr double kTol = 0.006;  // the values worked by hand carry two decimals

}  // namespace

// Powers of the phases and the totals, worked by hand (star, x1, set point 0.95).
TEST(Derivacao, PotenciasETotais)
{
    struct Caso {
        const char* nome;
        LinhaMedida linha;
        std::array<double, 4> sc, pc, qc;  // phases 1..3 (index 0 unused)
        double somaP, somaQ, sc4, pf4, pc4;
    } casos[] = {
        {"three loads", Fases(220, 10, -0.80, 5, -0.60, 20, -0.96), {0, 2200, 1100, 4400}, {0, 1760, 660, 4224},
         {0, 1320, 880, 1232}, 6644, 3432, 7478.06, -0.888, 7478.06 * 0.888},
        // a phase at exactly 1 does not count in the sign: the two negatives cancel
        {"phase at 1", Fases(220, 10, -0.80, 10, -0.90, 10, 1.00), {0, 2200, 2200, 2200}, {0, 1760, 1980, 2200},
         {0, 1320, 958.96, 0}, 5940, 2278.96, 6362.17, 0.933, 6362.17 * 0.933},
        // an unloaded phase (factor 0) is left out of the sign too: the total keeps its kW
        {"phase at 0", Fases(220, 10, -0.80, 10, -0.90, 10, 0.00), {0, 2200, 2200, 2200}, {0, 1760, 1980, 0},
         {0, 1320, 958.96, 2200}, 3740, 4478.96, 5835.12, 0.640, 3734.5},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const ValoresLinha v = DerivaLinha(c.linha, OpcoesDerivacao{});
        for (int k = 1; k <= 3; ++k) {
            EXPECT_NEAR(v.sc[k], c.sc[k], kTol) << k;
            EXPECT_NEAR(v.pc[k], c.pc[k], kTol) << k;
            EXPECT_NEAR(v.qc[k], c.qc[k], kTol) << k;
        }
        EXPECT_NEAR(v.pc[1] + v.pc[2] + v.pc[3], c.somaP, kTol);
        EXPECT_NEAR(v.qc[1] + v.qc[2] + v.qc[3], c.somaQ, kTol);
        EXPECT_NEAR(v.sc[4], c.sc4, kTol);
        EXPECT_NEAR(v.pf[4], c.pf4, 1e-6);
        EXPECT_NEAR(v.pc[4], c.pc4, 0.05);
        EXPECT_FALSE(v.fatorForaDaFaixa);
        EXPECT_FALSE(v.nulo);
    }
}

TEST(Derivacao, TensoesDeLinhaEFaltaDeReativo)
{
    const ValoresLinha v = DerivaLinha(Fases(220, 10, -0.80, 5, -0.60, 20, -0.96), OpcoesDerivacao{});
    EXPECT_NEAR(v.vRS, 381.05, kTol);
    EXPECT_NEAR(v.vST, 381.05, kTol);
    EXPECT_NEAR(v.fal[1], 0.633, 0.0006);
    EXPECT_NEAR(v.fal[2], 0.537, 0.0006);
    EXPECT_EQ(v.fal[3], 0);

    LinhaMedida l;
    l.vr = 220;
    l.vs = 230;
    l.vt = 240;
    const ValoresLinha w = DerivaLinha(l, OpcoesDerivacao{});
    EXPECT_NEAR(w.vRS, 1.7320508 * 225, 1e-9);
    EXPECT_NEAR(w.vST, 1.7320508 * 235, 1e-9);
    EXPECT_NEAR(w.vRT, 1.7320508 * 230, 1e-9);
}

TEST(Derivacao, FaltaEExcessoNoSetPoint)
{
    struct Caso {
        double fp, fal, exc;
    } casos[] = {{-0.80, 2.878, 0}, {0.80, 0, 2.878}, {-0.97, 0, 0}};
    for (const auto& c : casos) {
        LinhaMedida l;
        l.vr = 1000;
        l.cr = 10;  // 10 kVA on phase R
        l.fpr = c.fp;
        const ValoresLinha v = DerivaLinha(l, OpcoesDerivacao{});
        EXPECT_NEAR(v.fal[1], c.fal, 0.0006) << c.fp;
        EXPECT_NEAR(v.exc[1], c.exc, 0.0006) << c.fp;
    }
}

TEST(Derivacao, DeltaEMultiplicador)
{
    LinhaMedida l;
    l.vr = 220;
    l.cr = 10;
    l.fpr = -0.80;  // S and T Null: a single-phase model, they count as 0
    OpcoesDerivacao o;
    o.fatorX3 = 3;
    o.delta = true;
    const ValoresLinha v = DerivaLinha(l, o);
    EXPECT_NEAR(v.sc[1], 3810.51, kTol);
    EXPECT_NEAR(v.pc[1], 3048.41, kTol);
    EXPECT_NEAR(v.qc[1], 2286.31, kTol);
    EXPECT_EQ(v.sc[2], 0);
    EXPECT_EQ(v.sc[3], 0);
    EXPECT_NEAR(v.sc[4], 3810.51, kTol);
}

TEST(Derivacao, GeracaoPorVersaoNumerica)
{
    struct Caso {
        const char* modelo;
        const char* versao;
        bool gera;
    } casos[] = {{"KM8700R", "6.01", true},  {"KM8700R", "10.00", true}, {"KM8700R", "5.90", false},
                 {"KM8700R", "", true},      {"KM8700R", "6.00", false}, {"KM4300T", "10.00", false},
                 {"KM8700R", "6.1", true}};
    for (const auto& c : casos)
        EXPECT_EQ(GeracaoHabilitada(QString::fromLatin1(c.modelo), QString::fromLatin1(c.versao)), c.gera)
            << c.modelo << " " << c.versao;
}

TEST(Derivacao, FaseGerandoVaiParaGerados)
{
    LinhaMedida l = Fases(220, 10, -0.80, 10, -0.60, 10, -0.90);
    l.geracS = 1;
    OpcoesDerivacao o;
    o.geracao = true;
    const ValoresLinha v = DerivaLinha(l, o);
    EXPECT_EQ(v.sc[2], 0);
    EXPECT_EQ(v.pc[2], 0);
    EXPECT_EQ(v.qc[2], 0);
    EXPECT_NEAR(v.sg[2], 2200, 1e-9);
    EXPECT_NEAR(v.pg[2], 1320, 1e-6);
    EXPECT_NEAR(v.qg[2], 1760, 1e-6);
    EXPECT_EQ(v.sg[1], 0);
    EXPECT_EQ(v.sg[3], 0);
    // generated totals carry the generated factor: all of the generating phase's S
    EXPECT_NEAR(v.sg[4], 2200, 1e-6);
    EXPECT_NEAR(v.pg[4], 2200 * 0.6, 0.01);

    o.geracao = false;  // the same row of a model that does not generate is consumed
    const ValoresLinha w = DerivaLinha(l, o);
    EXPECT_NEAR(w.sc[2], 2200, 1e-9);
    EXPECT_EQ(w.sg[2], 0);
}

TEST(Derivacao, NulosEFatoresForaDaFaixa)
{
    LinhaMedida l = Fases(220, 10, -0.80, 10, -0.90, 10, -0.95);
    l.vr = kNulo;
    ValoresLinha v = DerivaLinha(l, OpcoesDerivacao{});
    EXPECT_TRUE(v.nulo);
    EXPECT_TRUE(Falta(v.sc[1]));
    EXPECT_TRUE(Falta(v.pc[1]));
    EXPECT_TRUE(Falta(v.qc[1]));
    EXPECT_TRUE(Falta(v.sc[4]));
    EXPECT_TRUE(Falta(v.pf[4]));
    EXPECT_TRUE(Falta(v.vRS));
    EXPECT_NEAR(v.sc[2], 2200, 1e-9);  // the other phases stay

    l = Fases(220, 10, 1.20, 10, -1.5, 10, kNulo);
    v = DerivaLinha(l, OpcoesDerivacao{});
    EXPECT_TRUE(v.fatorForaDaFaixa);
    EXPECT_EQ(v.pf[1], 1.0);
    EXPECT_EQ(v.pf[2], -1.0);
    EXPECT_TRUE(Falta(v.pf[3]));  // a Null factor is not drawn
    EXPECT_NEAR(v.qc[1], 0, 1e-9);
    EXPECT_NEAR(v.qc[2], 0, 1e-9);
    EXPECT_NEAR(v.qc[3], 2200, 1e-9);  // counted as 0 in the powers
    EXPECT_FALSE(Falta(v.sc[4]));
}

// Hourly factor: the first window closes at half past, then every hour or more. Where a
// window starts shows in the row that closes it: more than 59 minutes after the start.
TEST(Derivacao, FatorHorario)
{
    struct Linha {
        int hora, minuto;
        double s, p, pf;
        double pfHora;
    };
    const std::vector<std::vector<Linha>> sequencias = {
        {
            {10, 10, 10000, 8000, -0.8, 0},
            {10, 40, 5000, 3000, -0.6, 0.7333},  // product of the row signs: +
            {11, 20, 4000, 3600, -0.9, 0.7333},  // 50 minutes after 10:30
            {11, 45, 2000, 2000, 1.0, -0.9333},  // 75 minutes: closes, the next starts here
            {12, 40, 1000, 500, 0.5, -0.9333},   // 55 minutes after 11:45
            {12, 50, 1000, 500, 0.5, 0.5},       // 65 minutes: closes
        },
        {
            {10, 10, 10000, 8000, -0.8, 0},
            {10, 40, 5000, 3000, -0.6, 0.7333},  // the next window starts at 10:30, not 10:40
            {11, 35, 3000, 2700, -0.9, -0.9},    // 65 minutes after 10:30: closes
        },
    };
    for (size_t n = 0; n < sequencias.size(); ++n) {
        const int inicio = 10 * 3600 + 10 * 60;  // the chart starts at the first row
        AcumuladorLinhas a(QStringLiteral("02"), QStringLiteral("03"), inicio);
        for (const auto& r : sequencias[n]) {
            LinhaMedida l;
            l.segundos = (r.hora * 3600 + r.minuto * 60) - inicio;
            l.codigo = QStringLiteral("01");
            ValoresLinha v;
            v.sc[4] = r.s;
            v.pc[4] = r.p;
            v.pf[4] = r.pf;
            a.Avanca(l, v);
            EXPECT_NEAR(v.pf[5], r.pfHora, 0.0001) << n << " " << r.hora << ":" << r.minuto;
        }
    }
}

// Energy: the later row's power bridges the interval, but not a silence over an hour nor
// an interval that ends at an outage or a return of power.
TEST(Derivacao, Energias)
{
    struct Linha {
        int minutos;
        const char* codigo;
        double ec4;
    } linhas[] = {
        {0, "01", 10.0 / 3600},  // the first row counts one second
        {15, "01", 2.5 + 10.0 / 3600},
        {30, "01", 5.0 + 10.0 / 3600},
        {150, "01", 5.0 + 10.0 / 3600},  // two hours later: nothing
        {165, "01", 7.5 + 10.0 / 3600},
        {170, "02", 7.5 + 10.0 / 3600},  // outage row
        {175, "03", 7.5 + 10.0 / 3600},  // return row
        {180, "01", 7.5 + 10.0 / 3600 + 10.0 / 12},
    };
    AcumuladorLinhas a(QStringLiteral("02"), QStringLiteral("03"), 10 * 3600);
    for (const auto& r : linhas) {
        LinhaMedida l;
        l.segundos = r.minutos * 60;
        l.codigo = QString::fromLatin1(r.codigo);
        ValoresLinha v;
        for (int k = 1; k <= 4; ++k) {
            v.pc[k] = k == 4 ? 10000 : 0;
            v.qc[k] = k == 4 ? 5000 : 0;
        }
        v.pg[4] = 2000;
        a.Avanca(l, v);
        EXPECT_NEAR(v.ec[4], r.ec4, 1e-9) << r.minutos;
        EXPECT_NEAR(v.eq[4], r.ec4 / 2, 1e-9) << r.minutos;
        EXPECT_NEAR(v.eg[4], r.ec4 / 5, 1e-9) << r.minutos;
    }
}
