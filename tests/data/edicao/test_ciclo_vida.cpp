// Life-cycle routines and the actions' edges on windows with fake record sets.
#include "Falsos.h"
#include "data/edicao/AcoesRegistro.h"
#include "data/edicao/AtualizaBotoes.h"
#include "data/edicao/CicloVida.h"

#include <gtest/gtest.h>

namespace {

// Rows in memory; AddNew can be made to fail.
class FonteMemoria : public FonteRegistros {
public:
    // Each row holds CODIGO first and NOME second, the order that campos and valor rely on.
    QList<QVariantList> linhas{{QStringLiteral("001"), QStringLiteral("A")}, {QStringLiteral("002"), QStringLiteral("B")}};
    // Zero-based and not clamped by the moves: -1 is before the first row and linhas.size() is
    // past the last.
    int pos = 0;
    bool falhaAddNew = false;
    // Set by a successful AddNew and cleared by CancelBatch; while it is set, valor returns empty
    // values instead of those of the row at pos.
    bool novo = false;
    int cancelamentos = 0;

    // An empty list reports both Bof and Eof, whatever pos holds.
    bool Bof() const override { return linhas.isEmpty() || pos < 0; }
    bool Eof() const override { return linhas.isEmpty() || pos >= linhas.size(); }
    int RecordCount() const override { return linhas.size(); }
    // One-based, unlike pos: pos 0 gives 1, and a position outside the rows gives -1.
    int AbsolutePosition() const override { return Bof() || Eof() ? -1 : pos + 1; }
    void MoveFirst() override { pos = 0; }
    void MovePrevious() override { --pos; }
    void MoveNext() override { ++pos; }
    // On an empty list this leaves pos at -1, which does no harm because Bof and Eof test for
    // emptiness first.
    void MoveLast() override { pos = linhas.size() - 1; }
    void Move0() override {}
    QStringList campos() const override { return {QStringLiteral("CODIGO"), QStringLiteral("NOME")}; }
    QVariant valor(const QString& c) const override
    {
        // The checks come before the indexing, so linhas[pos] is reached only with a valid row. A
        // name other than CODIGO reads the second column.
        return novo || Bof() || Eof() ? QVariant() : linhas[pos][c == QLatin1String("CODIGO") ? 0 : 1];
    }
    void defineValor(const QString&, const QVariant&) override {}
    void AddNew() override
    {
        // Throws before novo is set, so a failed AddNew leaves editandoNovo false.
        if (falhaAddNew)
            throw ErroRegistro(3251, QStringLiteral("somente leitura"));
        novo = true;
    }
    void Update() override {}
    void CancelBatch() override
    {
        novo = false;
        // Counts each call, even with no new row pending, so tests can check that a cancel was
        // requested.
        ++cancelamentos;
    }
    void Delete() override {}
    bool editandoNovo() const override { return novo; }
    void iniciaTransacao() override {}
    void confirmaTransacao() override {}
    void desfazTransacao() override {}
    bool emTransacao() const override { return false; }
};

// A chart screen: saves its picture.
class GraficoTeste : public JanelaTeste {
public:
    using JanelaTeste::JanelaTeste;
    // Keeps the paths exactly as received, which shows whether the extension was added before the
    // call.
    QStringList salvos;
    bool SalvaFigura(const QString& arquivo) override
    {
        salvos << arquivo;
        return true;
    }
};

TEST(Acoes, GravarGraficoAcrescentaExtensaoECancelarNaoGrava)
{
    PrincipalFalsa p;
    GraficoTeste g(nullptr);
    g.vgTipo = TipoJanela::Grafico;
    p.ativa = &g;
    // "/tmp/figura" gains ".BMP", while "/tmp/f.bmp" stays as it is, so a lower-case extension is
    // recognised. A null gravado means Gravar must return false and save nothing.
    const struct {
        const char* escolhido;
        const char* gravado;
    } casos[] = {{"/tmp/figura", "/tmp/figura.BMP"}, {"/tmp/f.bmp", "/tmp/f.bmp"}, {"", nullptr}};
    for (const auto& c : casos) {
        // The window is shared by the cases, so the paths saved by the previous one must go first.
        g.salvos.clear();
        p.arquivoSalvar = QString::fromLatin1(c.escolhido);
        EXPECT_EQ(Gravar(true), c.gravado != nullptr) << c.escolhido;
        EXPECT_EQ(g.salvos, c.gravado ? QStringList{QString::fromLatin1(c.gravado)} : QStringList{});
    }
    EXPECT_TRUE(p.mensagens.isEmpty());
}

TEST(Acoes, IncluirQueFalhaAvisaEVoltaANavegar)
{
    PrincipalFalsa p;
    FonteMemoria f;
    f.falhaAddNew = true;
    JanelaTeste j(&f);
    p.ativa = &j;
    Incluir();
    // ASSERT, because the next lines index the first message.
    ASSERT_EQ(p.mensagens.size(), 1);
    // The text joins "res6830", the error number 3251 and the description in parentheses, both
    // taken from the thrown ErroRegistro.
    EXPECT_EQ(p.mensagens[0].texto, QStringLiteral("res68303251(somente leitura)"));
    EXPECT_EQ(p.mensagens[0].titulo, QStringLiteral("Atenção"));
    EXPECT_EQ(j.vgSituacao, Situacao::Navegando);
    EXPECT_FALSE(j.vgPriVez);
    // The batch is cancelled once even though AddNew never started a row.
    EXPECT_EQ(f.cancelamentos, 1);
}

TEST(Acoes, GravarNavegandoNaoFazNada)
{
    PrincipalFalsa p;
    FonteMemoria f;
    JanelaTeste j(&f);
    p.ativa = &j;
    EXPECT_FALSE(Gravar(true));
    EXPECT_TRUE(j.chamadas.isEmpty());
}

TEST(CicloVida, DescartaAlteracoesSoAoFecharEditando)
{
    // Only motivo 11 together with situation 2 or 3 cancels. Motivo 11 while navigating does not,
    // nor do motivos 0 and 1 while editing.
    const struct {
        int motivo, situacao;
        bool cancela;
    } casos[] = {{11, 2, true}, {11, 3, true}, {11, 1, false}, {0, 2, false}, {1, 3, false}};
    for (const auto& c : casos) {
        PrincipalFalsa p;
        FonteMemoria f;
        JanelaTeste j(&f);
        j.vgSituacao = c.situacao;
        DescartaAlteracoes(j, c.motivo);
        EXPECT_EQ(f.cancelamentos, c.cancela ? 1 : 0) << c.motivo << " " << c.situacao;
        // Expected in every case, whether or not the changes were discarded.
        EXPECT_FALSE(j.vgPriVez);
    }
}

TEST(CicloVida, FecharUmaDeDuasJanelasNaoReligaMenus)
{
    // The menus are turned back on with 2 windows loaded and left alone with 3.
    for (const int carregadas : {2, 3}) {
        PrincipalFalsa p;
        FonteMemoria f;
        JanelaTeste j(&f);
        p.carregadas = carregadas;
        p.estado.incluir = true;
        FechaForm(j);
        EXPECT_EQ(p.menusLigados, carregadas < 3 ? 1 : 0);
    }
}

TEST(CicloVida, InicializaFormDesligaMenusEPoeCamposSoLeitura)
{
    PrincipalFalsa p;
    FonteMemoria f;
    JanelaTeste j(&f);
    p.ativa = &j;
    InicializaForm(j, true);
    EXPECT_EQ(p.menusDesligados, 1);
    EXPECT_TRUE(j.vgPriVez);
    // While navigating, the fields are locked but the grid stays usable for choosing a row.
    EXPECT_FALSE(j.campo(0)->isEnabled());
    EXPECT_TRUE(j.grid()->isEnabled());
    // InicializaForm leaves the flag true, so it is cleared by hand before the window is
    // activated.
    j.vgPriVez = false;
    AtivaForm(j);
    EXPECT_TRUE(p.estado.modificar);
    // Not an MDI child: no stored layout applies, so the edit panel shows.
    EXPECT_EQ(j.windowTitle(), QStringLiteral("Clientesres9510"));
}

TEST(CicloVida, JanelaSemPermissoesDeclaradasPodeTudo)
{
    PrincipalFalsa p;
    FonteMemoria f;
    JanelaTeste j(&f);
    p.ativa = &j;
    AtualizaBotoes(j, Situacao::Navegando);
    EXPECT_TRUE(p.estado.incluir);
    EXPECT_TRUE(p.estado.modificar);
    EXPECT_TRUE(p.estado.excluir);
    // Withdrawing one permission takes effect at the next AtualizaBotoes call, without
    // initialising the window again.
    j.vgTemExclusao = false;
    AtualizaBotoes(j, Situacao::Navegando);
    EXPECT_FALSE(p.estado.excluir);
}

} // namespace
