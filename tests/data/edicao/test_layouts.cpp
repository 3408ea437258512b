// Text forms of the stored window layouts and the size a view switch gives.
#include "data/edicao/Layouts.h"

#include <gtest/gtest.h>

TEST(Layouts, JanelaIdaEVolta)
{
    const struct {
        QRect r;
        const char* texto;
    } casos[] = {
        {QRect(120, 240, 9000, 6000), " 120| 240| 9000| 6000"},
        {QRect(-60, 0, 100, 50), "-60| 0| 100| 50"},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(TextoJanela(c.r), QString::fromUtf8(c.texto));
        EXPECT_EQ(LeTextoJanela(QString::fromUtf8(c.texto)), c.r);
    }
    // Missing pieces read as 0.
    EXPECT_EQ(LeTextoJanela(QStringLiteral(" 10| 20")), QRect(10, 20, 0, 0));
    EXPECT_EQ(SecaoLayout(QStringLiteral("frmCliente")), QStringLiteral("frmClienteW_"));
    EXPECT_EQ(TextoNumeroLayout(-1), QStringLiteral("-1"));
    EXPECT_EQ(TextoNumeroLayout(0), QStringLiteral(" 0"));
}

TEST(Layouts, ColunasELargurasGuardadas)
{
    EXPECT_EQ(TextoColunas({true, false, true}), QStringLiteral("101"));
    // Columns beyond the stored text stay visible.
    EXPECT_EQ(LeColunas(QStringLiteral("01"), 4), (QList<bool>{false, true, true, true}));
    EXPECT_EQ(LeColunas(QString(), 2), (QList<bool>{true, true}));
    EXPECT_EQ(TextoLarguras({1440, 900}), QStringLiteral("1440|900"));
    EXPECT_EQ(LeLarguras(QStringLiteral("1440|900")), (QList<int>{1440, 900}));
    EXPECT_TRUE(LeLarguras(QString()).isEmpty());
}

TEST(Layouts, TamanhoAoAlternarAVista)
{
    // No memory yet: the window keeps its size.
    EXPECT_FALSE(TamanhoAoAlternar(QString(), true, 3000).has_value());
    // Back to the panel view: the remembered size as it was.
    EXPECT_EQ(TamanhoAoAlternar(QStringLiteral("9000|4000"), false, 3000), QSize(9000, 4000));
    // Grid view with room for the grid already: unchanged.
    EXPECT_EQ(TamanhoAoAlternar(QStringLiteral("9000|4000"), true, 3000), QSize(9000, 4000));
    // Grid view remembered smaller than the panel plus 850: grows by 850.
    EXPECT_EQ(TamanhoAoAlternar(QStringLiteral("9000|3500"), true, 3000), QSize(9000, 4350));
}
