// The momentary harmonic chart's rules: what a model shows, the bar sets and the CH
// columns they read, the fixed scale and the navigator's caption.
#include "Globais.h"
#include "HarmonicosMomento.h"

#include <gtest/gtest.h>

namespace {

using namespace harmonicosMomento;

TEST(HarmonicosMomento, ModelOptions)
{
    // ref, fase and protocolo go into ModeloDe; fases, tensao and ordem are the phase count,
    // voltage flag and highest harmonic order expected back.
    struct Caso { const char* ref; int fase; int protocolo; int fases; bool tensao; int ordem; };
    const Caso casos[] = {
        {"KM7400C", 3, 1, 3, false, 7},
        {"KM7400C", 3, 2, 3, true, 49},   // only the first protocol limits the model
        {"KM8300R", 3, 1, 3, false, 7},
        {"KM8400R", 3, 1, 3, true, 7},
        {"KM7200C", 1, 1, 1, true, 7},
        {"RTA840", 3, 1, 3, false, 7},    // the catalogue's code has no trailing blank
        {"KM4300T", 3, 1, 3, true, 49},
        {"KM4800T", 1, 1, 1, true, 49},
    };
    for (const Caso& c : casos) {
        const Modelo m = ModeloDe(QString::fromLatin1(c.ref), c.fase, c.protocolo);
        EXPECT_EQ(m.fases, c.fases) << c.ref << " " << c.protocolo;
        EXPECT_EQ(m.tensao, c.tensao) << c.ref << " " << c.protocolo;
        EXPECT_EQ(m.ordemMax, c.ordem) << c.ref << " " << c.protocolo;
    }
}

TEST(HarmonicosMomento, BarSetsAndTheColumnsTheyRead)
{
    // The expected captions are Portuguese, so the language global is set here rather than left to
    // whatever an earlier test in the process put there.
    modGeral::vgLingua = 0;
    struct Caso {
        Modelo modelo;
        const char* vFases;
        QStringList rotulos;
        QStringList primeiros;  // the "Tot" column of each set
        int linhas;
    };
    // linhas counts "Tot" plus the odd orders from 3 to the model's highest: 7 gives 1 + 3 = 4, 49
    // gives 1 + 24 = 25. In vFases the first three digits switch R, S and T, so "1010" drops S
    // from currents and voltages alike. A single-phase model has captions without a phase letter
    // but still reads the R columns.
    const Caso casos[] = {
        {{3, false, 7}, "1111", {"Corrente R", "Corrente S", "Corrente T"}, {"CHC_TR", "CHC_TS", "CHC_TT"}, 4},
        {{1, true, 49}, "1111", {"Corrente", "Tensão"}, {"CHC_TR", "CHV_TR"}, 25},
        {{3, true, 49}, "1010", {"Corrente R", "Corrente T", "Tensão R", "Tensão T"},
         {"CHC_TR", "CHC_TT", "CHV_TR", "CHV_TT"}, 25},
    };
    for (const Caso& c : casos) {
        const auto colunas = Colunas(c.modelo, QString::fromLatin1(c.vFases));
        QStringList rotulos, primeiros;
        for (const auto& col : colunas) {
            rotulos << col.rotulo;
            // value(0) yields an empty string for a set without columns, so such a set shows up as
            // a failed comparison instead of an out-of-range access.
            primeiros << col.campos.value(0);
            EXPECT_EQ(col.campos.size(), c.linhas);
        }
        // List equality also checks order: currents before voltages, each in R, S, T order.
        EXPECT_EQ(rotulos, c.rotulos);
        EXPECT_EQ(primeiros, c.primeiros);
        EXPECT_EQ(Linhas(c.modelo).size(), c.linhas);
    }
    const auto km7400 = Colunas({3, false, 7}, QStringLiteral("1111"));
    EXPECT_EQ(km7400[1].campos, (QStringList{"CHC_TS", "CHC_3S", "CHC_5S", "CHC_7S"}));
    EXPECT_EQ(Linhas({3, false, 7}), (QStringList{"Tot", "3", "5", "7"}));
    EXPECT_EQ(Linhas({3, true, 49}).last(), QStringLiteral("49"));
}

TEST(HarmonicosMomento, FixedScaleTop)
{
    // A peak exactly on a step keeps it (5 stays 5) while 5.01 moves up to 10; zero still gets a
    // top of 5, and above 100 the peak itself is the top.
    const std::pair<double, double> casos[] = {
        {12.5, 20}, {0.4, 5}, {130, 130}, {5, 5}, {0, 5}, {5.01, 10}, {100, 100}, {100.5, 100.5},
    };
    for (auto [maior, topo] : casos)
        EXPECT_DOUBLE_EQ(TopoEixo(maior), topo) << maior;
}

TEST(HarmonicosMomento, NavigatorCaption)
{
    // The caption starts with a blank, and the row's position comes before the total.
    EXPECT_EQ(Legenda(QDateTime(QDate(2026, 12, 10), QTime(14, 30)), 3, 25),
              QStringLiteral(" 10/12/2026 14:30:00  (3/25)"));
}

}  // namespace
