#include "Equipamento.h"
#include "TrataErro.h"

#include <gtest/gtest.h>

TEST(EquipamentoCalculos, BitsStatus)
{
    struct Caso {
        int valor;
        bool b7, b6, b5;
        qint16 resto;
    } casos[] = {{224, true, true, true, 0}, {31, false, false, false, 31}, {300, false, false, true, 12},
                 {128, true, false, false, 0}, {0, false, false, false, 0}};
    for (const auto& c : casos) {
        std::array<bool, 4> flags{};
        EXPECT_EQ(BitsStatus(c.valor, flags), c.resto) << c.valor;
        EXPECT_EQ(flags[1], c.b7);
        EXPECT_EQ(flags[2], c.b6);
        EXPECT_EQ(flags[3], c.b5);
    }
}

TEST(EquipamentoCalculos, SinalFator)
{
    EXPECT_FLOAT_EQ(SinalFator(-0.9, 0.95, 0.92, 10, 12), -0.833f);
    EXPECT_FLOAT_EQ(SinalFator(0.9, 0.95, 0.92, 10, 12), 0.833f);
    EXPECT_FLOAT_EQ(SinalFator(-0.9, -0.95, 0.92, 10, 12), 0.833f);
    // an unloaded phase (factor exactly 0) is left out of the sign, as a phase at 1 is
    EXPECT_FLOAT_EQ(SinalFator(0.0, 0.95, 0.92, 10, 12), 0.833f);
    EXPECT_FLOAT_EQ(SinalFator(-0.8, 0.0, 0.92, 10, 12), -0.833f);
    EXPECT_FLOAT_EQ(SinalFator(-0.8, -0.9, 0.0, 3740, 5835.12), 0.64f);
    EXPECT_FLOAT_EQ(SinalFator(-0.8, -0.9, 1.0, 10, 12), 0.833f);
    EXPECT_THROW(SinalFator(1, 1, 1, 10, 0), ErroQuelmar);
}

TEST(EquipamentoCalculos, ElementoVetor)
{
    const QList<qint16> v = {10, 11, 12, 13};
    EXPECT_EQ(ElementoVetor(2, v), 12);
    EXPECT_EQ(ElementoVetor(5, v), 5);
    EXPECT_EQ(ElementoVetor(2, {}), 2);
}
