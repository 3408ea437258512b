// Two workstations on one database: a second attachment to the same file holds, changes
// or deletes the row this one writes. Every outcome runs through the Recordset alone and
// through the record actions on a data window's record set, on an embedded file and
// through a Firebird server, as a site with several workstations has it.
#include "Falsos.h"
#include "TabelasTeste.h"
#include "OutraEstacao.h"
#include "Configuracao.h"
#include "Recordset.h"
#include "Transacoes.h"
#include "data/edicao/AcoesRegistro.h"
#include "data/edicao/AtualizaBotoes.h"
#include "data/edicao/RegistrosRecordset.h"

#include <QElapsedTimer>
#include <QSqlQuery>

namespace {


// What the other workstation does to row 002 around this one's write.
enum class Outro {
    SeguraEDesfaz,      // holds the row, then rolls back
    SeguraEConfirma,    // holds the row (writing what it holds) and commits: nothing changed
    SeguraSempre,       // holds the row past the lock wait
    AlteraEnquanto,     // changes the row while this one waits, and commits
    AlteraAntes,        // changed and committed before the write
    ExcluiAntes,        // deleted and committed before the write
};

const char* NomeOutro(Outro o)
{
    switch (o) {
    case Outro::SeguraEDesfaz: return "SeguraEDesfaz";
    case Outro::SeguraEConfirma: return "SeguraEConfirma";
    case Outro::SeguraSempre: return "SeguraSempre";
    case Outro::AlteraEnquanto: return "AlteraEnquanto";
    case Outro::AlteraAntes: return "AlteraAntes";
    case Outro::ExcluiAntes: return "ExcluiAntes";
    }
    return "";
}

// Seconds of lock wait while these tests run. The engine counts whole seconds of its
// clock, so a wait of 2 lasts between 1 and 2 s: longer than the 300 ms the other
// workstation holds a row it lets go.
constexpr int kEsperaTeste = 2;

using Via = BancoTeste::Via;

class Concorrencia : public ::testing::Test {
protected:
    virtual Via via() const = 0;
    void SetUp() override
    {
        if (via() == Via::Servidor)
            QUELMAR_PEDE_SERVIDOR();
        banco = std::make_unique<TabelasTeste>(via());
        ASSERT_TRUE(banco->criado()) << banco->erro().toStdString();
        // the setting, as every new attachment applies it
        esperaAntes_ = modGeral::vgEsperaBloqueio;
        modGeral::vgEsperaBloqueio = kEsperaTeste;
        modData::DefineEsperaBloqueio(kEsperaTeste);
    }
    void TearDown() override
    {
        outra.reset();
        modGeral::vgEsperaBloqueio = esperaAntes_;
        modData::DefineEsperaBloqueio(esperaAntes_);
    }

    QString caminho() const { return banco->caminho(); }

    // Starts what the other workstation does; returns once it holds (or did) it.
    void comeca(Outro o)
    {
        const QString mesmo = QStringLiteral("UPDATE CLI SET NOME = NOME WHERE CODIGO = '002'");
        const QString altera = QStringLiteral("UPDATE CLI SET NOME = 'Outro' WHERE CODIGO = '002'");
        const QString exclui = QStringLiteral("DELETE FROM CLI WHERE CODIGO = '002'");
        switch (o) {
        case Outro::SeguraEDesfaz: outra = std::make_unique<OutraEstacao>(caminho(), QStringList{altera}, false, 300); break;
        case Outro::SeguraEConfirma: outra = std::make_unique<OutraEstacao>(caminho(), QStringList{mesmo}, true, 300); break;
        case Outro::SeguraSempre: outra = std::make_unique<OutraEstacao>(caminho(), QStringList{altera}, false, -1); break;
        case Outro::AlteraEnquanto: outra = std::make_unique<OutraEstacao>(caminho(), QStringList{altera}, true, 300); break;
        case Outro::AlteraAntes:
            outra = std::make_unique<OutraEstacao>(caminho(), QStringList{altera}, true, 0);
            outra->termina();
            break;
        case Outro::ExcluiAntes:
            outra = std::make_unique<OutraEstacao>(caminho(), QStringList{exclui}, true, 0);
            outra->termina();
            break;
        }
        ASSERT_TRUE(outra->ok());
    }

    QString nomeGravado()
    {
        const int n = banco->conta(QStringLiteral("SELECT COUNT(*) FROM CLI WHERE CODIGO = '002'"));
        if (n == 0)
            return QStringLiteral("(excluído)");
        const QString nome = QStringLiteral("contagem-nome");
        for (const char* v : {"Beta", "Nova", "Outro"})
            if (banco->conta(QStringLiteral("SELECT COUNT(*) FROM CLI WHERE CODIGO = '002' AND NOME = '%1'")
                                .arg(QLatin1String(v)))
                == 1)
                return QLatin1String(v);
        return nome;
    }

    std::unique_ptr<TabelasTeste> banco;
    std::unique_ptr<OutraEstacao> outra;

private:
    int esperaAntes_ = 0;
};

class ConcorrenciaVia : public Concorrencia, public ::testing::WithParamInterface<Via> {
protected:
    Via via() const override { return GetParam(); }
};

// Both ways the driver begins a transaction, its own for one statement and an explicit
// one, wait for a row held elsewhere a bounded time and then give up, as a lock.
TEST_P(ConcorrenciaVia, TransacoesDoDriverEsperamUmTempoLimitado)
{
    QSqlDatabase db = banco->db();
    comeca(Outro::SeguraSempre);
    for (const bool explicita : {false, true}) {
        SCOPED_TRACE(explicita ? "explicit transaction" : "the driver's own transaction");
        if (explicita) {
            ASSERT_TRUE(db.transaction());
        }
        QSqlQuery q(db);
        QElapsedTimer relogio;
        relogio.start();
        EXPECT_FALSE(q.exec(QStringLiteral("UPDATE CLI SET NOME = 'X' WHERE CODIGO = '002'")));
        const qint64 esperou = relogio.elapsed();
        EXPECT_EQ(ClassificaErro(q.lastError()), TipoErroBanco::Bloqueio) << q.lastError().text().toStdString();
        EXPECT_GE(esperou, 1000 * (kEsperaTeste - 1) - 100);
        EXPECT_LT(esperou, 2500 * kEsperaTeste);
        if (explicita) {
            EXPECT_TRUE(db.rollback());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Vias, ConcorrenciaVia, ::testing::Values(Via::Embutido, Via::Servidor),
                         [](const auto& i) { return std::string(i.param == Via::Servidor ? "servidor" : "embutido"); });

// The Recordset alone, outside any transaction of the caller.
struct CasoRecordset {
    Outro outro;
    bool exclui;  // Delete, else Update of NOME to "Nova"
    bool ok;
    TipoErroBanco erro;
    const char* gravado;  // NOME of row 002 afterwards
    Via via = Via::Embutido;
};

class ConcorrenciaRecordset : public Concorrencia, public ::testing::WithParamInterface<CasoRecordset> {
protected:
    Via via() const override { return GetParam().via; }
};

TEST_P(ConcorrenciaRecordset, Resultado)
{
    const CasoRecordset c = GetParam();
    Recordset rs;
    ASSERT_TRUE(rs.Open(banco->db(), QStringLiteral("SELECT CODIGO, NOME FROM CLI ORDER BY CODIGO")));
    rs.MoveNext();
    ASSERT_EQ(rs.Valor(QStringLiteral("CODIGO")).toString(), QStringLiteral("002"));
    comeca(c.outro);
    QElapsedTimer relogio;
    relogio.start();
    bool ok;
    if (c.exclui) {
        ok = rs.Delete();
    } else {
        rs.SetValor(QStringLiteral("NOME"), QStringLiteral("Nova"));
        ok = rs.Update();
    }
    EXPECT_LT(relogio.elapsed(), 2500 * kEsperaTeste);
    outra->termina();
    EXPECT_EQ(ok, c.ok) << rs.UltimoErro().text().toStdString();
    EXPECT_EQ(rs.TipoUltimoErro(), c.erro);
    if (!ok && !c.exclui) {
        // the edit stays pending with what was typed
        EXPECT_EQ(rs.EstadoEdicao(), Recordset::Estado::Editando);
        EXPECT_EQ(rs.Valor(QStringLiteral("NOME")).toString(), QStringLiteral("Nova"));
    }
    EXPECT_EQ(nomeGravado(), QString::fromUtf8(c.gravado));
}

INSTANTIATE_TEST_SUITE_P(
    Casos, ConcorrenciaRecordset,
    ::testing::ValuesIn(NasDuasVias<CasoRecordset>({
        CasoRecordset{Outro::SeguraEDesfaz, false, true, TipoErroBanco::Nenhum, "Nova"},
        CasoRecordset{Outro::SeguraSempre, false, false, TipoErroBanco::Bloqueio, "Beta"},
        CasoRecordset{Outro::AlteraAntes, false, false, TipoErroBanco::AlteradoPorOutro, "Outro"},
        CasoRecordset{Outro::ExcluiAntes, false, false, TipoErroBanco::ExcluidoPorOutro, "(excluído)"},
        CasoRecordset{Outro::SeguraEDesfaz, true, true, TipoErroBanco::Nenhum, "(excluído)"},
        CasoRecordset{Outro::SeguraSempre, true, false, TipoErroBanco::Bloqueio, "Beta"},
        CasoRecordset{Outro::ExcluiAntes, true, false, TipoErroBanco::ExcluidoPorOutro, "(excluído)"}})),
    [](const auto& i) {
        return NomeNaVia(std::string(i.param.exclui ? "Delete_" : "Update_") + NomeOutro(i.param.outro), i.param.via);
    });

// The record actions (save of a modified row 002, delete of row 002) on a data window's
// record set.
struct CasoAcao {
    bool exclui;
    Outro outro;
    int mensagem;         // 0: none
    const char* gravado;  // NOME of row 002 afterwards
    int esperas;          // retries in a fresh transaction (-1: as many as fit the wait)
    const char* atual;    // current row afterwards
    Via via = Via::Embutido;
};

class ConcorrenciaAcoes : public Concorrencia, public ::testing::WithParamInterface<CasoAcao> {
protected:
    Via via() const override { return GetParam().via; }
    void SetUp() override
    {
        Concorrencia::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(rs.Open(banco->db(), QStringLiteral("SELECT CODIGO, NOME FROM CLI ORDER BY CODIGO")));
        tabela = std::make_unique<RegistrosRecordset>(rs, banco->db());
        janela = std::make_unique<JanelaTeste>(tabela.get());
        principal.ativa = janela.get();
        principal.barra = false;
        AtualizaBotoes(*janela, Situacao::Navegando);
    }

    PrincipalFalsa principal;
    Recordset rs;
    std::unique_ptr<FonteRegistros> tabela;
    std::unique_ptr<JanelaTeste> janela;
};

TEST_P(ConcorrenciaAcoes, Resultado)
{
    const CasoAcao c = GetParam();
    Navega(0);
    Navega(2);
    ASSERT_EQ(tabela->valor(QStringLiteral("CODIGO")).toString(), QStringLiteral("002"));
    if (!c.exclui) {
        Modificar();
        janela->campo(1)->setText(QStringLiteral("Nova"));
    }
    comeca(c.outro);
    QElapsedTimer relogio;
    relogio.start();
    bool salvo = false;
    if (c.exclui)
        Excluir();
    else
        salvo = Gravar(true);
    const qint64 decorrido = relogio.elapsed();
    outra->termina();

    EXPECT_LT(decorrido, 2500 * kEsperaTeste);
    if (c.esperas >= 0) {
        EXPECT_EQ(principal.esperas, c.esperas);
    }
    EXPECT_LE(principal.esperas, 10);
    QStringList textos;
    for (const auto& m : principal.mensagens)
        if (m.icone == Icone::Critico)
            textos << m.texto;
    EXPECT_EQ(textos, c.mensagem ? QStringList{QStringLiteral("res%1").arg(c.mensagem)} : QStringList{});
    EXPECT_EQ(nomeGravado(), QString::fromUtf8(c.gravado));
    EXPECT_FALSE(tabela->emTransacao());
    if (!c.exclui && c.mensagem == 6865) {
        // still modifying, with what was typed, to save again later
        EXPECT_FALSE(salvo);
        EXPECT_EQ(janela->vgSituacao, Situacao::Modificando);
        EXPECT_EQ(janela->campo(1)->text(), QStringLiteral("Nova"));
    } else if (!c.exclui) {
        EXPECT_EQ(salvo, c.mensagem == 0);
        EXPECT_EQ(janela->vgSituacao, Situacao::Navegando);
    }
    EXPECT_EQ(janela->campo(0)->text(), QString::fromLatin1(c.atual));
}

std::vector<CasoAcao> CasosAcoes()
{
    return NasDuasVias<CasoAcao>({
        // saving the modified row
        {false, Outro::SeguraEDesfaz, 0, "Nova", 0, "002"},
        {false, Outro::SeguraEConfirma, 0, "Nova", 1, "002"},
        {false, Outro::SeguraSempre, 6865, "Beta", -1, "002"},
        {false, Outro::AlteraEnquanto, 6855, "Outro", 1, "002"},
        {false, Outro::AlteraAntes, 6855, "Outro", 0, "002"},
        {false, Outro::ExcluiAntes, 6860, "(excluído)", 0, "001"},
        // deleting it
        {true, Outro::SeguraEDesfaz, 0, "(excluído)", 0, "001"},
        {true, Outro::SeguraEConfirma, 0, "(excluído)", 1, "001"},
        {true, Outro::SeguraSempre, 6865, "Beta", -1, "002"},
        {true, Outro::ExcluiAntes, 6860, "(excluído)", 0, "001"},
    });
}

INSTANTIATE_TEST_SUITE_P(Casos, ConcorrenciaAcoes, ::testing::ValuesIn(CasosAcoes()), [](const auto& i) {
    return NomeNaVia(std::string(i.param.exclui ? "Excluir_" : "Gravar_") + NomeOutro(i.param.outro), i.param.via);
});

}  // namespace
