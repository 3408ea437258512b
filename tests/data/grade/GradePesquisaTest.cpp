// Finding records forwards and backwards, and the search dialog over a grid.
#include "BaseGrade.h"
#include "frmPesquisa.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

namespace {

// Six records with known gaps: VALOR is null in record 4, DATA is null in records 1, 3 and 5, and
// only record 3 has "Abel" in its name.
class GradeBusca : public BaseGrade
{
protected:
    void SetUp() override
    {
        BaseGrade::SetUp();
        const QVariant valores[] = {10.0, 12.5, 13.0, QVariant(), 20.0, 5.0};
        int i = 0;
        for (const QVariant& v : valores) {
            ++i;
            insere({i, QStringLiteral("Nome %1").arg(i == 3 ? QStringLiteral("Abel") : QStringLiteral("x")), v,
                    i % 2 ? QVariant() : QVariant(QStringLiteral("2024-01-0%1T00:00:00").arg(i)), 1, QVariant(), 1,
                    QVariant()});
        }
        // The explicit order makes record n the one with CODIGO n, so codigo() tells where a
        // search has stopped.
        abre(QStringLiteral("SELECT * FROM CLIENTES ORDER BY CODIGO"));
    }
    int codigo() { return rs.Valor(QStringLiteral("CODIGO")).toInt(); }
};

TEST_F(GradeBusca, PrimeiroProximoAnteriorUltimoEFimDosDados)
{
    // Operator 1 is strictly greater: 12,5 itself in record 2 does not match, nor does the null in
    // record 4, which leaves records 3 and 5.
    const auto maior = MontaCriterio(QStringLiteral("VALOR"), TipoCampo::Real, 1, QStringLiteral("12,5"));
    ASSERT_TRUE(maior);
    struct Passo { BotaoPesquisa botao; bool achou; int codigo; };
    // The steps form a chain, each starting where the previous one stopped, so they cannot be
    // reordered. A search without a match returns false and leaves the record as it was.
    const Passo passos[] = {
        {BotaoPesquisa::Primeiro, true, 3},
        {BotaoPesquisa::Proximo, true, 5},
        {BotaoPesquisa::Proximo, false, 5},  // past the last match: stays
        {BotaoPesquisa::Anterior, true, 3},
        {BotaoPesquisa::Anterior, false, 3},
        {BotaoPesquisa::Ultimo, true, 5},
    };
    for (const Passo& p : passos) {
        EXPECT_EQ(Pesquisa(rs, *maior, p.botao), p.achou) << int(p.botao);
        EXPECT_EQ(codigo(), p.codigo) << int(p.botao);
    }
}

TEST_F(GradeBusca, DataEmBrancoContemETextoComAspas)
{
    // An empty value with operator 0 looks for records whose date is null.
    const auto nula = MontaCriterio(QStringLiteral("DATA"), TipoCampo::DataHora, 0, QString());
    ASSERT_TRUE(nula);
    EXPECT_TRUE(Pesquisa(rs, *nula, BotaoPesquisa::Primeiro));
    EXPECT_EQ(codigo(), 1);
    EXPECT_TRUE(Pesquisa(rs, *nula, BotaoPesquisa::Proximo));
    EXPECT_EQ(codigo(), 3);
    EXPECT_TRUE(Pesquisa(rs, *nula, BotaoPesquisa::Ultimo));
    EXPECT_EQ(codigo(), 5);

    // Operator 6 finds the text anywhere in the field and ignores case: "ab" matches "Nome Abel".
    const auto contem = MontaCriterio(QStringLiteral("NOME"), TipoCampo::Texto, 6, QStringLiteral("ab"));
    ASSERT_TRUE(contem);
    EXPECT_TRUE(Pesquisa(rs, *contem, BotaoPesquisa::Primeiro));
    EXPECT_EQ(codigo(), 3);

    // A value with quotes is only a value: nothing matches, nothing breaks.
    const auto aspas = MontaCriterio(QStringLiteral("NOME"), TipoCampo::Texto, 0, QStringLiteral("x' OR '1'='1"));
    ASSERT_TRUE(aspas);
    EXPECT_FALSE(Pesquisa(rs, *aspas, BotaoPesquisa::Primeiro));
    EXPECT_EQ(codigo(), 3);
}

// With no record to stand on, the search returns false instead of failing.
TEST_F(GradeBusca, RecordsetVazioNaoFazNada)
{
    abre(QStringLiteral("SELECT * FROM CLIENTES WHERE CODIGO < 0"));
    const auto c = MontaCriterio(QStringLiteral("VALOR"), TipoCampo::Real, 0, QStringLiteral("1"));
    EXPECT_FALSE(Pesquisa(rs, *c, BotaoPesquisa::Primeiro));
}

TEST_F(GradeBusca, DialogoLembraAUltimaPesquisaDeCadaJanela)
{
    {
        frmPesquisa dlg(grade, QStringLiteral("frmCliente"), QStringLiteral("Clientes"));
        dlg.show();
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Pesquisa Clientes"));
        EXPECT_EQ(dlg.cbCampo->count(), 8);
        EXPECT_EQ(dlg.cbCampo->currentIndex(), 0);
        dlg.cbCampo->setCurrentIndex(1);  // NOME: a text field offers LIKE
        EXPECT_EQ(dlg.cbOpera->count(), 7);
        // The length limit of the edit box is the defined size of the chosen column, 40 for NOME.
        EXPECT_EQ(dlg.EdBox0->maxLength(), 40);
        dlg.cbCampo->setCurrentIndex(2);  // VALOR
        EXPECT_EQ(dlg.cbOpera->count(), 6);
        dlg.cbOpera->setCurrentIndex(1);
        dlg.EdBox0->setText(QStringLiteral("12,5"));
        dlg.botao[0]->click();
        EXPECT_EQ(codigo(), 3);
        dlg.botao[2]->click();
        EXPECT_EQ(codigo(), 5);
        QTest::keyClick(dlg.EdBox0, Qt::Key_Escape);
        EXPECT_FALSE(dlg.isVisible());
    }
    // The stored text is the field index in two digits, the operator index in one, then the value
    // as typed: "02", "1" and "12,5".
    EXPECT_EQ(registro.valores.value(QStringLiteral("Pesquisa/P_frmCliente")), QStringLiteral("02112,5"));
    {
        frmPesquisa dlg(grade, QStringLiteral("frmCliente"), QStringLiteral("Clientes"));
        dlg.show();
        EXPECT_EQ(dlg.cbCampo->currentIndex(), 2);
        EXPECT_EQ(dlg.cbOpera->currentIndex(), 1);
        EXPECT_EQ(dlg.EdBox0->text(), QStringLiteral("12,5"));
    }
    {
        // The key contains the window name, so another window over the same grid starts on its
        // first field with an empty value.
        frmPesquisa outra(grade, QStringLiteral("frmEquip"), QStringLiteral("Equipamentos"));
        outra.show();
        EXPECT_EQ(outra.cbCampo->currentIndex(), 0);
        EXPECT_TRUE(outra.EdBox0->text().isEmpty());
    }
}

TEST_F(GradeBusca, DialogoRecusaAspasNoValor)
{
    frmPesquisa dlg(grade, QStringLiteral("frmCliente"), QStringLiteral("Clientes"));
    dlg.show();
    dlg.cbCampo->setCurrentIndex(1);
    dlg.EdBox0->setText(QStringLiteral("O'Brien"));
    // Stands on record 2 so that the refusal can be seen to leave the position alone. The dialog
    // rejects the quote with a message, although MontaCriterio itself accepts quotes in a value.
    rs.MoveFirst();
    rs.Move(1);
    EXPECT_FALSE(dlg.pesquisa(0));
    EXPECT_EQ(codigo(), 2);
    ASSERT_EQ(dialogos.mostradas().size(), 1);
    EXPECT_EQ(dialogos.mostradas()[0].texto, QStringLiteral("Caracteres inválidos no VALOR."));
}

TEST_F(GradeBusca, DialogoPulaLembrancaQueNaoExisteMais)
{
    // Reads as field 41, operator 9 and value "abc", and the grid has just 8 fields. The dialog
    // then opens with no field chosen and the value box disabled.
    registro.valores.insert(QStringLiteral("Pesquisa/P_frmCliente"), QStringLiteral("419abc"));
    frmPesquisa dlg(grade, QStringLiteral("frmCliente"), QStringLiteral("Clientes"));
    dlg.show();
    EXPECT_EQ(dlg.cbCampo->currentIndex(), -1);
    EXPECT_FALSE(dlg.EdBox0->isEnabled());
    EXPECT_FALSE(dlg.pesquisa(0));  // no field chosen: nothing to search
}

} // namespace
