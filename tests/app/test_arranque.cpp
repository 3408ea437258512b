// Start-up scenarios with fake settings, database and dialogs: the steps taken and
// whether the program ends.
#include "Arranque.h"

#include "shell/Globais.h"
#include "shell/TrataErro.h"

#include <gtest/gtest.h>
#include <deque>

namespace {

class PortasFalsas : public PortasArranque {
public:
    // Steps in call order, repeats included. Overrides that append nothing here, such as
    // statusSplash or habilitaMenus, can be called at any point without changing the trace a
    // scenario compares.
    QStringList passos;
    bool outra = false;
    bool formatoOk = true;
    QString linha;
    QString usuarioGuardado = QStringLiteral("SYSDBA");  // "VAZIO" when never configured
    std::deque<bool> aberturas;   // results of the successive openings (false when exhausted)
    std::deque<bool> respostas;   // Yes/No answers
    bool colorido = true;
    // Follows the splash through a run: carregaSplash sets it, descarregaSplash clears it, and
    // splashCarregado reports it back to the start.
    bool splash = false;
    bool impressora = true;
    bool coletaAuto = false;
    // Makes atualizaTabelas throw instead of logging its step.
    bool falhaTabelas = false;
    QStringList mensagens;
    QString legenda;
    // The menu switches as last handed to estadoInicialMenus, kept for the test to read after the
    // run.
    bool teste = false, calibra = false, inter = false;

    bool outraInstancia() override { return outra; }
    void ponteiroOcupado(bool) override {}
    QString linhaComando() override { return linha; }
    int leLingua() override { return 30000; }
    QString leEmpresa() override { return QStringLiteral("ACME"); }
    QString separadorDecimal() override { return QStringLiteral(","); }
    bool formatoNumericoOk() override { return formatoOk; }
    void abreConfiguracaoRegional() override { passos << "regional"; }
    bool pergunta(const QString& t, const QString&) override
    {
        passos << "pergunta";
        // With no answer left the reply is No, which ends a failed start, so a script that is too
        // short cannot keep the retry going round.
        if (respostas.empty())
            return false;
        const bool r = respostas.front();
        respostas.pop_front();
        return r;
    }
    // Kept apart from passos, so a notice to the user does not alter the step trace and has to be
    // checked through mensagens.
    void mensagem(const QString& t, const QString&, int) override { mensagens << t; }
    void carregaSplash() override { passos << "splash"; splash = true; }
    bool splashColorido() override { return colorido; }
    bool splashCarregado() override { return splash; }
    void mostraSplash() override {}
    void statusSplash(const QString&) override {}
    void empresaSplash(const QString&, bool) override {}
    void desabilitaSplash() override {}
    void focoSplash() override {}
    void descarregaSplash() override { passos << "fimSplash"; splash = false; }
    void verificaAtualizacao() override { passos << "atualizacao"; }
    // Hands the stored user over through the global, not a return value, so this call overwrites
    // whatever an earlier test left in vgUsuarioBanco.
    void leConfiguracoesBanco() override { modGeral::vgUsuarioBanco = usuarioGuardado; }
    // Only notes that the dialog came; nothing is saved, so a stored user of VAZIO stays VAZIO on
    // every later pass.
    void configuracaoSoBanco() override { passos << "config"; }
    // The result is only returned: vgBancoAberto is not touched here, so the value the scenarios
    // check after a successful opening has to come from the start itself.
    bool abreBanco() override
    {
        passos << "abre";
        if (aberturas.empty())
            return false;
        const bool r = aberturas.front();
        aberturas.pop_front();
        return r;
    }
    void fechaBanco() override { passos << "fecha"; }
    void leConfiguracao() override { passos << "leConfig"; }
    bool impressoraAceitaFonte() override { return impressora; }
    void descarregaAdapta() override {}
    void atualizaTabelas() override
    {
        // Thrown before the step is noted, so a failed update leaves no "tabelas" in the trace.
        if (falhaTabelas)
            throw ErroQuelmar(-902, QStringLiteral("tabelas"));
        passos << "tabelas";
    }
    void recalcPeriodos() override { passos << "recalc"; }
    void conheceTabelas() override { passos << "tamanhos"; }
    void apagaTemporarios() override {}
    void carregaPrincipal() override { passos << "principal"; }
    void legendaPrincipal(const QString& t) override { legenda = t; }
    void estadoInicialMenus(bool t, bool c, bool i) override { teste = t; calibra = c; inter = i; }
    void habilitaMenus() override {}
    bool autoColeta() override { return coletaAuto; }
    void abreColetaAutomatica() override { passos << "coleta"; }
    void mostraPrincipal() override { passos << "mostra"; }
    void processaEventos() override {}
    // Both waits return at once, so the scenarios run without real delays.
    void aguarda(std::chrono::milliseconds) override {}
    void espera(std::chrono::milliseconds) override {}
    void encerra() override { passos << "encerra"; }
};

// Only AposRestauracao changes the set-up, by entering with vgIniciado true. Reinicio enters with
// it false, exactly like Primeira, and so its rows expect the same steps as the matching first-run
// rows.
enum class Execucao { Primeira, Reinicio, AposRestauracao };
// Ausente becomes a stored user of VAZIO, and Setup becomes /setup on the command line with a user
// already stored. The two reach the settings dialog by different conditions.
enum class Configuracao { Presente, Ausente, Setup };

// One row of the table: the state the start finds, the scripted results, and the exact trace and
// ending expected.
struct Cenario {
    const char* nome;
    Execucao execucao;
    Configuracao config;
    // One entry for each "abre" in passos, as respostas has one for each "pergunta". A missing
    // entry counts as a failed opening or a No and changes the path taken.
    std::vector<bool> aberturas;
    std::vector<bool> respostas;
    const char* passos;  // the steps taken, in order, joined by " "
    Arranque::Fim fim;
};

// For example, falha_sim_tenta_de_novo: the first opening takes false, the question takes true,
// the dialog comes once, and the second opening takes true, after which the normal steps follow.
// The comparison is on the whole string, so adding, dropping or moving a logged step in the start
// means updating every row that passes through it.
const Cenario kCenarios[] = {
    {"primeira_configurado_abre", Execucao::Primeira, Configuracao::Presente, {true}, {},
     "splash abre leConfig atualizacao tabelas principal tamanhos recalc fimSplash mostra", Arranque::Fim::Mostrado},
    {"primeira_sem_configuracao_pede_dialogo", Execucao::Primeira, Configuracao::Ausente, {true}, {},
     "splash config abre leConfig atualizacao tabelas principal tamanhos recalc fimSplash mostra",
     Arranque::Fim::Mostrado},
    {"primeira_setup_pede_dialogo", Execucao::Primeira, Configuracao::Setup, {true}, {},
     "splash config abre leConfig atualizacao tabelas principal tamanhos recalc fimSplash mostra",
     Arranque::Fim::Mostrado},
    {"falha_e_nao_encerra", Execucao::Primeira, Configuracao::Presente, {false}, {false},
     "splash abre pergunta fecha encerra", Arranque::Fim::Encerrado},
    {"falha_sim_tenta_de_novo", Execucao::Primeira, Configuracao::Presente, {false, true}, {true},
     "splash abre pergunta config abre leConfig atualizacao tabelas principal tamanhos recalc fimSplash mostra",
     Arranque::Fim::Mostrado},
    // With /SETUP the dialog comes twice per retry: after the Yes and at the top of the pass.
    {"setup_falha_sim_dialogo_duas_vezes", Execucao::Primeira, Configuracao::Setup, {false, true}, {true},
     "splash config abre pergunta config config abre "
     "leConfig atualizacao tabelas principal tamanhos recalc fimSplash mostra",
     Arranque::Fim::Mostrado},
    {"sem_configuracao_falha_sim_dialogo_cada_passada", Execucao::Primeira, Configuracao::Ausente, {false, true}, {true},
     "splash config abre pergunta config config abre "
     "leConfig atualizacao tabelas principal tamanhos recalc fimSplash mostra",
     Arranque::Fim::Mostrado},
    {"reinicio_do_dialogo", Execucao::Reinicio, Configuracao::Presente, {true}, {},
     "splash abre leConfig atualizacao tabelas principal tamanhos recalc fimSplash mostra", Arranque::Fim::Mostrado},
    {"reinicio_setup_mostra_dialogo", Execucao::Reinicio, Configuracao::Setup, {true}, {},
     "splash config abre leConfig atualizacao tabelas principal tamanhos recalc fimSplash mostra",
     Arranque::Fim::Mostrado},
    {"reinicio_falha_nao", Execucao::Reinicio, Configuracao::Presente, {false}, {false},
     "splash abre pergunta fecha encerra", Arranque::Fim::Encerrado},
    // After a restore: no splash, no update check, no /SETUP dialog, no second main window.
    {"apos_restauracao", Execucao::AposRestauracao, Configuracao::Setup, {true}, {},
     "abre leConfig tabelas tamanhos recalc mostra", Arranque::Fim::Mostrado},
    {"apos_restauracao_sem_configuracao", Execucao::AposRestauracao, Configuracao::Ausente, {true}, {},
     "config abre leConfig tabelas tamanhos recalc mostra", Arranque::Fim::Mostrado},
    {"apos_restauracao_falha_sim", Execucao::AposRestauracao, Configuracao::Presente, {false, true}, {true},
     "abre pergunta config abre leConfig tabelas tamanhos recalc mostra", Arranque::Fim::Mostrado},
    {"apos_restauracao_falha_nao", Execucao::AposRestauracao, Configuracao::Presente, {false}, {false},
     "abre pergunta fecha encerra", Arranque::Fim::Encerrado},
};

// vgIniciado is a global that outlives each test, so it is put back to false on both sides and no
// scenario depends on the one run before it.
class ArranqueCenarios : public ::testing::TestWithParam<Cenario> {
protected:
    void SetUp() override { modGeral::vgIniciado = false; }
    void TearDown() override { modGeral::vgIniciado = false; }
};

TEST_P(ArranqueCenarios, PassosEFim)
{
    const Cenario& c = GetParam();
    PortasFalsas p;
    p.usuarioGuardado = c.config == Configuracao::Ausente ? QStringLiteral("VAZIO") : QStringLiteral("SYSDBA");
    p.linha = c.config == Configuracao::Setup ? QStringLiteral("quelmar /setup") : QStringLiteral("quelmar");
    p.aberturas.assign(c.aberturas.begin(), c.aberturas.end());
    p.respostas.assign(c.respostas.begin(), c.respostas.end());
    // Must come after SetUp, which clears the flag, and before executa, which takes a true value
    // as a start following a restore.
    modGeral::vgIniciado = c.execucao == Execucao::AposRestauracao;
    EXPECT_EQ(Arranque(p).executa(), c.fim);
    EXPECT_EQ(p.passos.join(QLatin1Char(' ')).toStdString(), c.passos);
    // A start that ends without showing the window leaves the flag as it found it: false for
    // primeira rows such as falha_e_nao_encerra, still true for apos_restauracao_falha_nao.
    EXPECT_EQ(modGeral::vgIniciado, c.fim == Arranque::Fim::Mostrado || c.execucao == Execucao::AposRestauracao);
    // Unlike vgIniciado, this follows the ending alone. The fixture does not reset it, so a true
    // left by an earlier scenario has to be cleared by a start that fails.
    EXPECT_EQ(modGeral::vgBancoAberto, c.fim == Arranque::Fim::Mostrado);
}

// The row's name becomes part of the test's name, so it must be unique in the table and use only
// ASCII letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Tabela, ArranqueCenarios, ::testing::ValuesIn(kCenarios),
                         [](const auto& i) { return std::string(i.param.nome); });

TEST(Arranque, SegundaInstanciaVoltaSemNadaMostrar)
{
    PortasFalsas p;
    p.outra = true;
    EXPECT_EQ(Arranque(p).executa(), Arranque::Fim::OutraInstancia);
    // Not even the splash may be loaded, since the check for another instance comes before every
    // logged step.
    EXPECT_TRUE(p.passos.isEmpty());
    EXPECT_TRUE(p.mensagens.isEmpty());
}

TEST(Arranque, FormatoNumericoErrado)
{
    // Yes opens the regional settings and ends; No starts normally.
    for (const bool sim : {true, false}) {
        // Reset on each pass, because a start that reaches the main window leaves it true and the
        // next one would then run as after a restore.
        modGeral::vgIniciado = false;
        PortasFalsas p;
        p.formatoOk = false;
        p.respostas = {sim};
        // Used only by the No pass; after a Yes the expected trace has no "abre", so this entry
        // stays in the queue.
        p.aberturas = {true};
        const auto fim = Arranque(p).executa();
        // The question comes even before the splash, which otherwise opens a first start's trace.
        EXPECT_EQ(p.passos.first(), QStringLiteral("pergunta"));
        if (sim) {
            EXPECT_EQ(fim, Arranque::Fim::Encerrado);
            EXPECT_EQ(p.passos.join(QLatin1Char(' ')), QStringLiteral("pergunta regional fecha encerra"));
        } else {
            EXPECT_EQ(fim, Arranque::Fim::Mostrado);
        }
    }
    modGeral::vgIniciado = false;
}

TEST(Arranque, ChavesPorPalavraInteira)
{
    // A key counts only as a whole word between blanks, tabs included, in any letter case. So
    // /TESTANDO does not switch on teste, /setupx does not switch on setup, and the "/test" inside
    // the path /home/test/a is ignored.
    const struct {
        const char* linha;
        bool teste, setup, calibra, inter;
    } casos[] = {
        {"", false, false, false, false},
        {"/test", true, false, false, false},
        {"/TESTANDO /Calibra", false, false, true, false},
        {"x /SETUP /INTER", false, true, false, true},
        {"/home/test/a /setupx", false, false, false, false},
        {"  /Test\t/calibra  ", true, false, true, false},
    };
    for (const auto& c : casos) {
        const auto k = Arranque::LeChaves(QString::fromLatin1(c.linha));
        EXPECT_EQ(k.teste, c.teste) << c.linha;
        EXPECT_EQ(k.setup, c.setup) << c.linha;
        EXPECT_EQ(k.calibra, c.calibra) << c.linha;
        EXPECT_EQ(k.inter, c.inter) << c.linha;
    }
}

TEST(Arranque, MenusPorChaveELegenda)
{
    modGeral::vgIniciado = false;
    PortasFalsas p;
    p.linha = QStringLiteral("quelmar /calibra /inter");
    p.aberturas = {true};
    Arranque(p).executa();
    EXPECT_FALSE(p.teste);
    EXPECT_TRUE(p.calibra);
    EXPECT_TRUE(p.inter);
    // The title ends in a no-break space (U+00A0); an ordinary space there would fail the
    // comparison.
    EXPECT_EQ(p.legenda, QStringLiteral("Quelmar - ACME") + QChar(0x00A0));
    // The value comes from the fake's leLingua, which shows that the start stores the language it
    // reads.
    EXPECT_EQ(modGeral::vgLingua, 30000);
    modGeral::vgIniciado = false;
}

TEST(Arranque, SemConfiguracaoUsaBancoEmbutidoPadrao)
{
    modGeral::vgIniciado = false;
    PortasFalsas p;
    p.usuarioGuardado = QStringLiteral("VAZIO");
    p.aberturas = {true};
    // Filled beforehand so that the empty server found afterwards proves the start cleared it, and
    // not that it was empty all along.
    modGeral::vgServidorBanco = QStringLiteral("algum");
    Arranque(p).executa();
    EXPECT_TRUE(modGeral::vgServidorBanco.isEmpty());
    // The fake had put VAZIO here through leConfiguracoesBanco, so the start has replaced it with
    // the default user.
    EXPECT_EQ(modGeral::vgUsuarioBanco, QStringLiteral("SYSDBA"));
    modGeral::vgIniciado = false;
}

TEST(Arranque, FalhaDeUmPassoEAvisadaEOArranqueSegue)
{
    modGeral::vgIniciado = false;
    PortasFalsas p;
    p.falhaTabelas = true;
    p.aberturas = {true};
    EXPECT_EQ(Arranque(p).executa(), Arranque::Fim::Mostrado);
    ASSERT_EQ(p.mensagens.size(), 1);
    // The text joins the error's number and message as thrown by atualizaTabelas.
    EXPECT_EQ(p.mensagens.first(), QStringLiteral("-902 - tabelas (18)"));
    modGeral::vgIniciado = false;
}

TEST(Arranque, ColetaAutomaticaSoNaPrimeira)
{
    for (const bool iniciado : {false, true}) {
        // Set on every pass, since the first run ends with it true. The database opens in both
        // passes, so a missing "coleta" in the second comes from the flag and not from a failed
        // start.
        modGeral::vgIniciado = iniciado;
        PortasFalsas p;
        p.coletaAuto = true;
        p.aberturas = {true};
        Arranque(p).executa();
        EXPECT_EQ(p.passos.contains(QStringLiteral("coleta")), !iniciado);
    }
    modGeral::vgIniciado = false;
}

} // namespace
