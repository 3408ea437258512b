// Formula texts of a run: names found whatever the case, labels as literals, texts that
// come from data printed as typed.
#include "FormulasRelatorio.h"
#include "Pipeline.h"
#include "motor/LayoutRelatorio.h"
#include "motor/Relatorio.h"

#include "shell/Globais.h"

#include <QSet>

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

// Every shipped layout has a field for each name the run sets for its code, and every
// placeholder it declares (an empty literal) is filled by the run.
TEST(InventarioTeste, LayoutsDeclaramOsNomesDaExecucao)
{
    struct Caso {
        const char* codigo;
        const char* refEquip;
    } casos[] = {{"OCORRE", "KM7600C"}, {"ENTPULSO", "KM4800T"}, {"ENTPULSO", "KM7600C"}};
    for (const auto& c : casos) {
        motor::ErroAbertura erro;
        auto rel = motor::Relatorio::Abre(QString::fromLatin1(c.codigo), &erro);
        ASSERT_TRUE(rel) << c.codigo << " " << erro.mensagem.toStdString();
        EstadoRelatorio r;
        r.vgEscolha.ref = QString::fromLatin1(c.refEquip);
        QList<Formula> f = TraduzRelatorio(QString::fromLatin1(c.codigo));
        f << FormulasDoRelatorio(QString::fromLatin1(c.codigo), r, QStringLiteral("1.0.0")) << PreencheCabecalho(r)
          << Literal(QStringLiteral("TITULO"), {});
        QSet<QString> definidos;
        for (const auto& x : f) {
            EXPECT_GT(rel->BuscaFormula(x.nome), 0) << c.codigo << ": " << x.nome.toStdString();
            definidos << x.nome.toUpper();
        }
        for (const auto& campo : rel->layout().formulas)
            if (campo.literal) {
                EXPECT_TRUE(definidos.contains(campo.nome.toUpper())) << c.codigo << ": " << campo.nome.toStdString();
            }
    }
}
