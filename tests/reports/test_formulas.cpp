// Formula texts of a run: names found whatever the case, labels as literals, texts that
// come from data printed as typed.
#include "FormulasRelatorio.h"
#include "Pipeline.h"

#include <gtest/gtest.h>

using namespace modRelat;

TEST(FormulasTeste, BuscaFormulaSemDistinguirCaixa)
{
    const QStringList nomes{QStringLiteral("FAIXA"), QStringLiteral("Res01"), QStringLiteral("tit2")};
    struct Caso {
        const char* nome;
        int esperado;
    } casos[] = {{"faixa", 1}, {"RES01", 2}, {"Tit2", 3}, {"Tit3", -1}, {"", -1}};
    for (const auto& c : casos)
        EXPECT_EQ(BuscaFormula(nomes, QString::fromLatin1(c.nome)), c.esperado) << c.nome;
}

TEST(FormulasTeste, RotulosSaoLiterais)
{
    for (const char* codigo : {"OCORRE", "ENTPULSO", "MED1", "DEMANDA2", "ESTAT", "RELQUALI", "CONS_INST"}) {
        const auto f = TraduzRelatorio(QString::fromLatin1(codigo));
        ASSERT_FALSE(f.isEmpty()) << codigo;
        for (const auto& x : f)
            EXPECT_TRUE(x.literal) << codigo << " " << x.nome.toStdString();
    }
    EXPECT_TRUE(TraduzRelatorio(QStringLiteral("FALTA")).isEmpty());
    EXPECT_TRUE(TraduzRelatorio(QStringLiteral("CH")).isEmpty());
}

TEST(FormulasTeste, LegendaDoSegundoPreview)
{
    EXPECT_EQ(LegendaPreview(QStringLiteral("Ocorrências"), 0), QStringLiteral("Ocorrências"));
    EXPECT_EQ(LegendaPreview(QStringLiteral("Ocorrências"), 1), QStringLiteral("Ocorrências(2)"));
}
