// The collection interval as the plan stores it, from the three parts the user types.
#include "PlanoColeta.h"

#include <gtest/gtest.h>

namespace {

struct CasoIntervalo {
    const char* nome;
    QVariant dias, horas, minutos;
    bool coletar;
    bool modoTeste;
    qint32 intervalo, diasGravados, horasGravadas, minutosGravados;
    int coletaAuto;
};

TEST(IntervaloColeta, Tabela)
{
    const QList<CasoIntervalo> casos = {
        {"three minutes raised to the minimum", 0, 0, 3, true, false, 15, 0, 0, 15, 1},
        {"three minutes in test mode", 0, 0, 3, true, true, 5, 0, 0, 5, 1},
        {"one day", 1, 0, 0, true, false, 1440, 1, 0, 0, 1},
        {"thirty days (a monthly plan)", 30, 0, 0, true, false, 43200, 30, 0, 0, 1},
        {"the largest interval", 99, 99, 99, true, false, 148599, 99, 99, 99, 1},
        {"hours and minutes", 0, 2, 30, true, false, 150, 0, 2, 30, 1},
        {"unchecked keeps its interval", 0, 0, 20, false, false, 20, 0, 0, 20, 0},
        {"unchecked below the minimum", 0, 0, 1, false, false, 15, 0, 0, 15, 0},
        {"texts as typed", QStringLiteral("2"), QStringLiteral(""), QStringLiteral("10"), true, false, 2890, 2, 0, 10, 1},
        {"empty and not numeric count as 0", QVariant(), QStringLiteral("x"), QStringLiteral(""), true, false, 15, 0, 0,
         15, 1},
        {"exactly the minimum", 0, 0, 15, true, false, 15, 0, 0, 15, 1},
    };
    for (const CasoIntervalo& c : casos) {
        const IntervaloColeta r =
            CalculaIntervalo(c.dias, c.horas, c.minutos, c.coletar, IntervaloMinimo(c.modoTeste));
        EXPECT_EQ(r.intervalo, c.intervalo) << c.nome;
        EXPECT_EQ(r.dias, c.diasGravados) << c.nome;
        EXPECT_EQ(r.horas, c.horasGravadas) << c.nome;
        EXPECT_EQ(r.minutos, c.minutosGravados) << c.nome;
        EXPECT_EQ(r.coletaAuto, c.coletaAuto) << c.nome;
    }
}

} // namespace
